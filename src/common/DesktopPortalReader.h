#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// Reads the desktop's settings portal ("org.freedesktop.portal.Settings" on
// the session bus) for DesktopColourScheme. The reader over D-Bus lives in
// the desktop portal module (portal/), which the program loads on a worker
// after start: QtDBus and its libraries stay out of the program's start.
class DesktopPortalReader
{
public:
    using Setting = std::function<void(const QString &group, const QString &key, const QVariant &value)>;
    using Done = std::function<void(bool answered)>;

    virtual ~DesktopPortalReader() = default;

    // Reads the settings once: setting for each (its value unwrapped), then
    // done (answered: the portal gave its settings), from the event loop of
    // the calling thread, never before start returns; then follows their
    // changes (setting again).
    virtual void start(Setting setting, Done done) = 0;

    // A reader for a program without a portal: done(false) and nothing else.
    static std::unique_ptr<DesktopPortalReader> none();
};

// The module's entry: a reader on the session bus, owned by the caller.
using DesktopPortalReaderEntry = DesktopPortalReader *(*)();
#define QUORVEL_DESKTOP_PORTAL_ENTRY "quorvelDesktopPortalReader"
