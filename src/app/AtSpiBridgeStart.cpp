#include "AtSpiBridgeStart.h"

#include "app_logging.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QMetaObject>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <cstring>

namespace QuorvelApp {

namespace {

// Qt's names: the bridge's class and the name it gives its connection to the
// accessibility bus.
constexpr const char *kBridgeClass = "QSpiAccessibleBridge";
const QString kBusConnectionName = QStringLiteral("a11y");

} // namespace

void AtSpiBridgeStart::settle()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    // Asking for it makes the bridge, as the first accessibility event would.
    QPlatformAccessibility *platform = integration ? integration->accessibility() : nullptr;
    auto *bridge = dynamic_cast<QObject *>(platform);
    if (!bridge || std::strcmp(bridge->metaObject()->className(), kBridgeClass) != 0)
        return;
    const bool connected = QDBusConnection(kBusConnectionName).isConnected();
    if (platform->isActive()) {
        // Events were processed before: the check may have run already.
        if (!connected)
            qCWarning(lcApplication) << "the accessibility bridge started before its bus connection was open;"
                                        " the client may not show on the accessibility bus";
        return;
    }
    // The only call queued to a bridge just made is its early check.
    QCoreApplication::removePostedEvents(bridge, QEvent::MetaCall);
    if (connected) {
        // Connected while being made: the check was right, and nothing else
        // will turn the bridge on.
        QMetaObject::invokeMethod(bridge, "enabledChanged", Qt::QueuedConnection, Q_ARG(bool, true));
    }
    qCDebug(lcApplication) << "accessibility bridge waits for its bus connection; connected:" << connected;
}

} // namespace QuorvelApp
