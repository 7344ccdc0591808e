// quorvel-demo-settings SERVER: puts SERVER ("host:port") into the client's
// server list in place of the previous demo server and makes it the last
// connected server, so that the next start of the client connects to it at
// once.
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
    if (arguments.size() != 2 || !kServer.match(arguments.at(1)).hasMatch()) {
        err << "usage: quorvel-demo-settings HOST[:PORT] | --client-running\n";
        return 2;
    }
    const QString server = arguments.at(1);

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
