#pragma once

#include <QString>

class QWidget;

// Has screen readers speak a short text that a sighted user learns from the
// window itself (a banner that appears, a message that arrives, a saved
// setting, an error under a field), without showing anything more.
//
// Orca (43, Debian 12) speaks an object that comes into view only when it has
// the role of a notification ("notification" and its name); an alert that
// appears is not spoken, and a native program has no live regions. So each
// utterance is a small widget of its own in the window: empty, see-through,
// one pixel, passed through by the mouse, with the role Notification and the
// text as its name, shown once. Its own object keeps its own text, so a
// screen reader that takes its time still reads what was said then. Orca
// interrupts what it says for a new notification: what is said within a
// quarter of a second is joined into one utterance, so nothing is cut off by
// what follows at once. An utterance's widget goes after half a minute.
class Announcer
{
public:
    // How long texts are gathered into one utterance.
    static constexpr int kGatherMs = 250;

    // Announces `text` in the window of `widget`; nothing for an empty text.
    static void announce(QWidget *widget, const QString &text);
    // What the window said last, with what is still being gathered (for
    // tests); empty when nothing.
    static QString lastAnnouncement(QWidget *widget);
    // Whether the window is still gathering texts into its next utterance
    // (for tests: what is announced after this is said apart).
    static bool gathering(QWidget *widget);
};
