#pragma once

#include <QMetaMethod>
#include <QString>

#include <initializer_list>

class QKeyEvent;
class QWidget;

// What the kit's clickable widgets (ClickableLabel, QZKLabel, QWidgetClick and
// QPaintedWidgetClick, ZKClickableFrame, ZKTextIconButton) share so that a
// keyboard or screen-reader user can press them as a mouse user clicks them.
//
// A kit widget counts as clickable once something listens to one of its click
// signals; from then on it:
//  - takes focus with Tab (never with the mouse: a click on it leaves focus
//    where it was, as before),
//  - is pressed with Space, Enter or Return,
//  - shows on the accessibility bus as a button (role PushButton, or its
//    window role when it is a window) with a press action doing what a click
//    does, named by its accessible name, else its text, else its tool tip.
// Unclicked, it stays what it was (a label, a pane, a page background).
//
// A widget class inherits it beside its Qt base, calls `initClickable(this)`
// in its constructor, `clickableConnected(signal)` from connectNotify, and
// `clickableKey(event)` from its key handlers.
class KitClickable
{
public:
    virtual ~KitClickable() = default;

    // Whether anything listens to the widget's clicks.
    virtual bool isClickable() const = 0;
    // Sends the signals a left click sends.
    virtual void click() = 0;
    // The text the widget shows, for its name when it has no accessible name.
    virtual QString shownText() const { return QString(); }

    // Whether `event` is a key that presses a focused clickable widget.
    static bool isPressKey(const QKeyEvent *event);

protected:
    void initClickable(QWidget *widget);
    // Called with each signal something connects to; `clickSignals` are the
    // widget's click signals.
    void clickableConnected(QWidget *widget, const QMetaMethod &signal,
                            std::initializer_list<QMetaMethod> clickSignals);
    // Presses the widget on Space, Enter or Return when it is clickable;
    // true when it did.
    bool clickableKey(QKeyEvent *event);
};
