#include "PortalSettingsReader.h"

// What the program loads: a reader on the session bus.
extern "C" Q_DECL_EXPORT DesktopPortalReader *quorvelDesktopPortalReader()
{
    return new PortalSettingsReader(QDBusConnection::sessionBus());
}
