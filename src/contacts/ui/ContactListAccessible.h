#pragma once

// The chats and contacts list as assistive tools see it.
//
// Qt 5's own row of an item view says "focused" for the view's current row
// whether or not the view has the keyboard: the row the keyboard left (for
// the search field, the editor or the other list) went on saying it beside
// the control the keyboard was in. Here a row says it is focused only while
// it is the current row and the list has the keyboard; the list itself then
// leaves that to the row. Rows keep their name, second line, selection and
// select action.
namespace ContactListAccessible {

// Makes the lists of the ContactListView class use these interfaces. Call it
// before anything asks for a list's interface.
void install();

} // namespace ContactListAccessible
