#pragma once

class QStackedWidget;
class QWidget;

// Where the keyboard is while the window's pages take turns.
//
// A page that only tells what is going on (the loading page while the server
// answers) has nothing to act on, and goes as soon as the answer comes, often
// within milliseconds. Given the keyboard, it would be told to a screen
// reader as the object with focus and be gone before the reader asked what
// it is; and the control it replaced would pass the keyboard on to the next
// one of the window on its way out (the update banner's button). So the
// keyboard is taken out of the stack while such a page is in front, and the
// page that follows it gets it back.
namespace PageFocus {

// A page with no control of its own to take the keyboard.
bool isStatusPage(const QWidget *page);

// Before `page` comes in front in `stack`: when it is a status page and the
// keyboard is on the page it replaces, the keyboard leaves that page.
void releaseFor(QStackedWidget *stack, QWidget *page);

// Once `page` is in front: when nothing in its window has the keyboard, it
// goes where the page last had it, else to the page's first control in Tab
// order (what the stack does itself when the keyboard was on the page before).
void settle(QWidget *page);

} // namespace PageFocus
