// quorvel-demo-settings SERVER: puts SERVER ("host:port") into the client's
// server list in place of the previous demo server and makes it the last
// connected server, so that the next start of the client connects to it at
// once.
// quorvel-demo-settings --forget-placement SERVER: the same, and the main
// window's saved place and size are forgotten, so that the place the run
// gives the window (-qwindowgeometry) stays when the window is shown again.
// quorvel-demo-settings --client-running: exits with 0 when a client of this
// user and settings location runs (it is asked to show itself), 1 otherwise.

#include "Settings.h"
#include "SharedDefaults.h"
#include "SingleApplicationGuard.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// The entry the previous run put into the list; only this tool reads it.
const QString kDemoServerKey = QStringLiteral("demoServer");
// Where the main window's geometry is kept: under its object name.
const QString kMainWindowGeometryKey = QStringLiteral("MainWindow");

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(SharedDefaults::kProductName);
    QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);

    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    QuorvelSettings::Settings *settings = QuorvelSettings::Settings::getInstance();
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("--client-running")) {
        SingleApplicationGuard guard(
            SingleApplicationGuard::scopedKey(SingleApplicationGuard::clientKey(), settings->fileName()));
        return guard.isAnotherRunning() ? 0 : 1;
    }

    static const QRegularExpression kServer(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$"));
    const bool forgetPlacement
        = arguments.size() == 3 && arguments.at(1) == QLatin1String("--forget-placement");
    if (arguments.size() != (forgetPlacement ? 3 : 2) || !kServer.match(arguments.last()).hasMatch()) {
        err << "usage: quorvel-demo-settings [--forget-placement] HOST[:PORT] | --client-running\n";
        return 2;
    }
    const QString server = arguments.last();
    if (forgetPlacement)
        settings->remove(kMainWindowGeometryKey);

    const QString previous = settings->value(kDemoServerKey).toString();
    if (!previous.isEmpty() && previous != server)
        settings->removeServer(previous);
    if (!settings->servers().contains(server))
        settings->addServer(server);
    settings->setValue(kDemoServerKey, server);
    settings->setLastConnectedServer(QStringLiteral("wss://") + server);
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        err << "quorvel-demo-settings: could not write " << settings->fileName() << "\n";
        return 1;
    }
    return 0;
}
