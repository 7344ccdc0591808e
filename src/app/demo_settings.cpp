// quorvel-demo-settings SERVER: puts SERVER ("host:port") into the client's
// server list and makes it the last connected server, so that the next start
// of the client connects to it at once.

#include "Settings.h"
#include "SharedDefaults.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(SharedDefaults::kProductName);
    QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);

    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    static const QRegularExpression kServer(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$"));
    if (arguments.size() != 2 || !kServer.match(arguments.at(1)).hasMatch()) {
        err << "usage: quorvel-demo-settings HOST[:PORT]\n";
        return 2;
    }
    const QString server = arguments.at(1);

    QuorvelSettings::Settings *settings = QuorvelSettings::Settings::getInstance();
    settings->addServer(server);
    settings->setLastConnectedServer(QStringLiteral("wss://") + server);
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        err << "quorvel-demo-settings: could not write " << settings->fileName() << "\n";
        return 1;
    }
    return 0;
}
