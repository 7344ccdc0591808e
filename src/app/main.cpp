#include "Application.h"
#include "CommandLine.h"
#include "InstallRecovery.h"
#include "ProcessSetup.h"
#include "ProgramModules.h"
#include "Settings.h"
#include "SettingsWidget.h"
#include "ShownVersion.h"
#include "StartupTrace.h"
#include "TrustedTls.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

#include <unistd.h>

int main(int argc, char **argv)
{
    // --help, --version and --check-policy answer without a window or a display.
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    if (const std::optional<int> status = QuorvelApp::CommandLine::answer(arguments))
        return *status;

    QuorvelCommon::StartupTrace::mark("main entered");
    // A restart into a newly installed version hands its open session over
    // through a pipe: taken before anything could inherit it.
    Application::takeHandedOverSession();
    // The installation's folder and modules, held for the run: an upgrade
    // that replaces them under this client leaves it its own version's.
    QuorvelCommon::ProgramModules::holdInstallation();
    // An update install that was interrupted is rolled back or finished
    // before anything of the installation is used. A build without the
    // self-updater never installs anything into its own folder.
    if (QuorvelSettings::Settings::selfUpdateBuilt())
        InstallRecovery::recoverBeforeStart(argv);
    QuorvelApp::ProcessSetup::beforeApplication();
    // The first connection starts with the window: the TLS library is set up
    // on a worker meanwhile (no authority is read ahead).
    TrustedTls::startLibrary();

    QApplication app(argc, argv);
    QuorvelCommon::StartupTrace::mark("QApplication");
    QuorvelApp::ProcessSetup::afterApplication();
    // Settings shows the release beside the version: the number an update offers.
    SettingsWidget::setVersionText([] { return ShownVersion::text(QCoreApplication::applicationDirPath()); });

    QuorvelCommon::StartupTrace::mark("QML types registered");

    int result = 0;
    do {
        Application application;
        result = application.exec();
    } while (result == Application::kRestartCode);
    if (result == Application::kRestartInstalledCode) {
        // The version installed under this one, in this process's place.
        const QByteArray program = QFile::encodeName(QuorvelCommon::ProgramModules::installedExecutable());
        ::execv(program.constData(), argv);
        qWarning("could not start %s", program.constData());
    }
    return 0;
}
