// Loads the program's modules the way the client does, from the folder the
// probe runs from, and says what became of each: the search index module
// also by a word's stem and by opening a new index beside the folder.
#include "AudioModule.h"
#include "CallEngine.h"
#include "MessageIndex.h"
#include "SearchIndexModule.h"
#include "WordStemmer.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    AudioModule::system();
    const QString audio = AudioModule::isLoaded() ? QStringLiteral("loaded") : AudioModule::failure();
    QString error;
    const std::unique_ptr<CallEngine> engine = CallEngine::loadInstalled(&error);
    const QString loadedEngine = engine ? QStringLiteral("loaded") : error;
    std::printf("audio: %s\nengine: %s\n", qPrintable(audio), qPrintable(loadedEngine));

    const QString search
        = SearchIndexModule::functions() ? QStringLiteral("loaded") : SearchIndexModule::failure();
    WordStemmer stemmer;
    MessageIndex index;
    const MessageIndex::Status opened
        = index.open(QCoreApplication::applicationDirPath() + QStringLiteral("/../probe-index.db"));
    std::printf("search: %s\nstem: %s\nindex: %s\n", qPrintable(search), qPrintable(stemmer.stem("running")),
                opened == MessageIndex::Status::NoKey        ? "new"
                    : opened == MessageIndex::Status::Failed ? "failed"
                                                             : "other");
    return 0;
}
