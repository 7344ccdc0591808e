// quorvel-update-installer: see InstallerProgram.h.

#include "InstallerProgram.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // Must exist before arguments() is called, which has no list without it. The result of run()
    // becomes the exit code.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-update-installer"));
    return InstallerProgram::run(QCoreApplication::arguments());
}
