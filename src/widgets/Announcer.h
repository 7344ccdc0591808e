#pragma once

#include <QString>

class QWidget;

// Has screen readers speak a short text that a sighted user learns from the
// window itself (a banner that appears, a message that arrives), without
// showing anything more.
//
// Each top-level window gets one small region of its own: an empty, see-through
// widget of one pixel that the mouse passes through, with the accessibility
// role of an alert. To announce, the region takes the text as its name and
// shows again, which screen readers speak as an alert; nothing is drawn.
class Announcer
{
public:
    // Announces `text` in the window of `widget`; nothing for an empty text.
    static void announce(QWidget *widget, const QString &text);
    // What the window's region said last (for tests); empty when nothing.
    static QString lastAnnouncement(QWidget *widget);
};
