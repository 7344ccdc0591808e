#include "Application.h"
#include "InstallRecovery.h"
#include "ProcessSetup.h"
#include "Settings.h"
#include "SettingsWidget.h"
#include "ShownVersion.h"
#include "StartupTrace.h"
#include "TrustedTls.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char **argv)
{
    QuorvelCommon::StartupTrace::mark("main entered");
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

    // Only the standard options are known, and none of them is acted upon.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quorvel messanger"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.parse(QCoreApplication::arguments());
    QuorvelCommon::StartupTrace::mark("QML types registered");

    int result = 0;
    do {
        Application application;
        result = application.exec();
    } while (result == Application::kRestartCode);
    return 0;
}
