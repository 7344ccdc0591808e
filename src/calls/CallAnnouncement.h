#pragma once

#include <QString>

class QWidget;

namespace Calls {

// What a call window shows now, said to screen readers: the window takes
// `text` as its accessible name (a sighted user reads it from the window) and
// the name change is sent; a ringing call is announced as an alert as well
// (Announcer), which screen readers speak whatever has focus. Nothing on the
// screen changes.
class CallAnnouncement
{
public:
    enum class Urgency { Name, Alert };

    CallAnnouncement() = delete;

    static void announce(QWidget *window, const QString &text, Urgency urgency);
};

} // namespace Calls
