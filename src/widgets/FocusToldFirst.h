#pragma once

// A field that gets the keyboard is told focused before anything is told of
// its caret or its selection. Qt tells a line edit's caret and selection as
// the field takes the keyboard (its first caret position, the text chosen on
// Tab) and only then that it has the focus; a screen reader that hears a
// caret move in a focused field takes the field for the one it was in
// already, moves there silently and says nothing for the focus that follows
// (Tab into the password field was said as "tab" alone). The caret and
// selection of a field not yet told focused wait for its focus to be told,
// or, when none comes, until the next turn of the event loop.
//
// Installed by the process set-up after the other accessibility handlers:
// it hands on to the handler that was there before it.
namespace FocusToldFirst {

void install();
// Hands events on to the handler it found again (tests).
void uninstall();

} // namespace FocusToldFirst
