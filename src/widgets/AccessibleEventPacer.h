#pragma once

#include <QtGui/qaccessible.h>

class QWidget;

// Keeps what assistive tools hear at a pace a person can follow. A history
// that loads page after page back to a found message, a catch-up of hundreds
// of messages or a burst of arrivals move the scroll bars and change the
// lists hundreds of times a second; each change is an event on the
// accessibility bus, and a screen reader that queues them all falls silent
// for half a minute. Here a scroll bar's value is told at most every
// kInterval ms per bar (its latest value, at the end of a run), changes of
// a list's rows are told as one per kInterval, and nothing is told of
// controls out of sight. Focus, names, texts and announcements go on at once.
//
// A pane that draws what assistive tools read elsewhere (a history's row
// widgets, read through its message list) is left untold: its widgets are in
// no accessible tree, and the texts, times and buttons they set as a history
// loads were a thousand events on the bus for nothing anybody can reach.
//
// Installed by the process set-up after the other accessibility handlers:
// it hands on to the handler that was there before it.
namespace AccessibleEventPacer {

constexpr int kInterval = 500;

void install();
// Nothing of `pane` and the widgets in it is told (focus aside).
void leaveUntold(QWidget *pane);
// Hands events on to the handler it found again (tests).
void uninstall();

} // namespace AccessibleEventPacer
