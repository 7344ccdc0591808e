#pragma once

#include <QHash>
#include <QList>
#include <QPointer>

class QWidget;

// Where the keyboard goes when the panes show another section. While it is
// in the sections (in one of their panes, on the section bar beside them, or
// nowhere in their active window), it goes on into the section shown: onto
// the control that had it when that section was last left, when that one
// still takes focus, else onto the first Tab stop of the section's left
// page, then of its right one (a QML page puts it on its item with
// `focus: true`, else on its first control).
// The panes' stacks alone would put it on a page's container, an unnamed
// pane for a screen reader, or leave it on the bar.
//
//   entry.leave(old, {oldLeft, oldRight}, {leftHost, rightHost});
//   ... the stacks show the new section ...
//   entry.enter(position, {newLeft, newRight});
class SectionEntryFocus
{
public:
    // Before the switch from the section at `position` (-1 for none), whose
    // pages are `pages`, in the panes `hosts`: notes whether the keyboard goes
    // along and what in the section had it, and takes it off so that the
    // stacks do not move it themselves.
    void leave(int position, const QList<QWidget *> &pages, const QList<QWidget *> &hosts);
    // After the switch to the section at `position`, now showing `pages`.
    // True when the keyboard went along but a screen reader following it
    // hears nothing of the section's name: it stayed in the pane it was in
    // (both panes are named by the section shown, but a pane around the old
    // control and the new one is not said again), on the same control, or
    // it landed on a page tab.
    bool enter(int position, const QList<QWidget *> &pages);

private:
    QHash<int, QPointer<QWidget>> m_lastFocus;
    QPointer<QWidget> m_leftFrom;
    QList<QPointer<QWidget>> m_hosts;
    bool m_follows = false;
};
