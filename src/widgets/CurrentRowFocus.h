#pragma once

class QAbstractItemView;

// A list that gets the keyboard tells assistive tools that its current row
// has it, after Qt's own word that the list has.
//
// Qt 5 tells a list's row as focused only when the current row changes: a
// list that gets the keyboard back with the row it had (its menu or question
// closed, its window active again, Tab back into it) was said by its name
// alone, and a screen reader did not say the row the keyboard is on.
class CurrentRowFocus
{
public:
    CurrentRowFocus() = delete;

    // Watches the list for as long as it lives.
    static void watch(QAbstractItemView *list);
};
