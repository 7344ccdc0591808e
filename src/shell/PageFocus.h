#pragma once

class QStackedWidget;
class QWidget;

// Where the keyboard is while the window's pages take turns.
//
// A page that waits for the server's answer (the loading page, with or
// without its Disconnect button) goes as soon as the answer comes, often
// within milliseconds. Given the keyboard, it would be told to a screen
// reader as the object with focus and be gone before the reader asked what
// it is; and the control it replaced would pass the keyboard on to the next
// one of the window on its way out (the update banner's button). So the
// keyboard leaves the stack while such a page is in front (Tab still reaches
// its Disconnect button), and the page that follows it gets it back.
namespace PageFocus {

// Before a page that waits for an answer comes in front in `stack`: the
// keyboard leaves the page it replaces, when it is there.
void leaveForWaitingPage(QStackedWidget *stack);

// Once `page` is in front: when nothing in its window has the keyboard, it
// goes where the page last had it, else to the page's first control in Tab
// order (what the stack does itself when the keyboard was on the page before).
void settle(QWidget *page);

} // namespace PageFocus
