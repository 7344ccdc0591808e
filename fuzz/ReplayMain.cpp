// The main of a fuzz target built without libFuzzer: runs the target once
// over every input named on the command line, a file or every file of a
// folder (in name order). A crash, a sanitizer report or a broken promise of
// the target ends the program abnormally; a missing or empty corpus folder
// fails it too, so a moved corpus cannot pass unseen.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool replay(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    // A copy of its own, as libFuzzer hands each input: reads past its end are caught.
    const QByteArray bytes = file.readAll();
    std::fprintf(stderr, "input %s (%d bytes)\n", qPrintable(path), int(bytes.size()));
    std::fflush(stderr);
    auto *input = new uint8_t[size_t(bytes.size())];
    std::copy(bytes.constBegin(), bytes.constEnd(), input);
    LLVMFuzzerTestOneInput(input, size_t(bytes.size()));
    delete[] input;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QStringList inputs;
        if (QFileInfo(path).isDir()) {
            const QDir folder(path);
            for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
                inputs << folder.filePath(name);
            if (inputs.isEmpty()) {
                std::fprintf(stderr, "no inputs in %s\n", qPrintable(path));
                return 1;
            }
        } else {
            inputs << path;
        }
        for (const QString &input : qAsConst(inputs)) {
            if (!replay(input))
                return 1;
            ++replayed;
        }
    }
    std::fprintf(stderr, "%d inputs replayed\n", replayed);
    return 0;
}
