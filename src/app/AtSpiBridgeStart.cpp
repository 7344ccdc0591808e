#include "AtSpiBridgeStart.h"

#include "app_logging.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <cstddef>
#include <cstring>

#include <dlfcn.h>

namespace QuorvelApp {

namespace {

// Qt's names: the bridge's class and the name it gives its connection to the
// accessibility bus.
constexpr const char *kBridgeClass = "QSpiAccessibleBridge";
const QString kBusConnectionName = QStringLiteral("a11y");

// Whether the bridge's connection to the accessibility bus is open. The
// program does not link QtDBus: linked, it and its own libraries (libdbus,
// libsystemd and theirs) would be loaded before main at every start. The
// platform plugin that makes the bridge links it, so where there is a bridge
// QtDBus is loaded already, and its QDBusConnection is used from there.
bool busConnectionOpen()
{
    void *library = dlopen("libQt5DBus.so.5", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return false;
    // QDBusConnection(const QString &name), isConnected() const, ~QDBusConnection().
    using Make = void (*)(void *self, const QString &name);
    using Ask = bool (*)(const void *self);
    using Drop = void (*)(void *self);
    const auto make = reinterpret_cast<Make>(dlsym(library, "_ZN15QDBusConnectionC1ERK7QString"));
    const auto ask = reinterpret_cast<Ask>(dlsym(library, "_ZNK15QDBusConnection11isConnectedEv"));
    const auto drop = reinterpret_cast<Drop>(dlsym(library, "_ZN15QDBusConnectionD1Ev"));
    bool open = false;
    if (make && ask && drop) {
        // The object is one pointer to its shared data; room for more.
        alignas(alignof(std::max_align_t)) unsigned char connection[4 * sizeof(void *)] = {};
        make(connection, kBusConnectionName);
        open = ask(connection);
        drop(connection);
    } else {
        qCWarning(lcApplication) << "QtDBus without QDBusConnection's functions: the accessibility bridge"
                                    " is left to start on its own";
    }
    dlclose(library);
    return open;
}

} // namespace

void AtSpiBridgeStart::settle()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    // Asking for it makes the bridge, as the first accessibility event would.
    QPlatformAccessibility *platform = integration ? integration->accessibility() : nullptr;
    auto *bridge = dynamic_cast<QObject *>(platform);
    if (!bridge || std::strcmp(bridge->metaObject()->className(), kBridgeClass) != 0)
        return;
    const bool connected = busConnectionOpen();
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
