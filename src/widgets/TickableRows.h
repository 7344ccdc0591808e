#pragma once

#include <functional>

class QAbstractItemView;
class QListWidget;
class QListWidgetItem;
class QModelIndex;

// A list whose rows are ticked (a member list, the conversations a message
// is forwarded to) tells its rows as check boxes.
//
// Qt 5.15's AT-SPI bridge carries no "checkable" state, and Orca says the
// state of a list row only when the row is checkable or ticked: a row not yet
// ticked was said without any sign that it could be. A check box's state
// Orca always says ("not checked", "checked"). Each row is a check box named
// by the item's accessible text (else its text), ticked by the item's check
// state, focused while it is the list's current row and the list has focus,
// and ticked or unticked by its toggle action as a click would.
class TickableRows
{
public:
    TickableRows() = delete;

    // Marks the list; toggle does what a click on the row does. Call it
    // right after making the list, before anything else asks for its
    // interface (an earlier one is dropped).
    static void mark(QListWidget *list, std::function<void(QListWidgetItem *)> toggle);
    // The same for a list view over any model (one column); toggle gets the
    // view's own index of the row.
    static void mark(QAbstractItemView *list, std::function<void(const QModelIndex &)> toggle);
};
