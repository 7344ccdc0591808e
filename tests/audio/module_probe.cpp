// Loads the program's modules the way the client does, from the folder the
// probe runs from, and says what became of each.
#include "AudioModule.h"
#include "CallEngine.h"

#include <QCoreApplication>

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
    return 0;
}
