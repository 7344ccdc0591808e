#pragma once

#include <functional>

class QAbstractItemView;
class QModelIndex;

// The rows of a one-column list as assistive tools see them.
//
// Qt 5's own row of an item view says "focused" for the view's current row
// whether or not the view has the keyboard: the row the keyboard left (for a
// search field, a button, another list) went on saying it beside the control
// the keyboard was in. A marked list's row says it is focused only while it
// is the current row and the list has the keyboard; the list itself then
// leaves that to the row. Rows keep their name (the item's accessible text,
// else its text), second line (accessible description), selection, check
// state and a toggle action.
class KeyboardRows
{
public:
    KeyboardRows() = delete;

    // Plain rows: list items whose toggle action selects the row or takes
    // it out of the selection, as Ctrl+click does.
    static void mark(QAbstractItemView *list);
    // Ticked rows: check boxes, ticked by the item's check state, whose
    // toggle action does what `toggle` does (it gets the view's own index
    // of the row).
    static void markTickable(QAbstractItemView *list, std::function<void(const QModelIndex &)> toggle);
};
