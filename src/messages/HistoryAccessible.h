#pragma once

#include <QAccessibleWidget>

class HistoryCursor;

// A history's messages as one list for assistive tools: the keyboard's
// cursor is the list, every message one of its items, in the history's order.
// While the history has the focus, the current message is the focused item.
class HistoryAccessible : public QAccessibleWidget
{
public:
    explicit HistoryAccessible(HistoryCursor *cursor);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::State state() const override;

private:
    HistoryCursor *cursor() const;
};
