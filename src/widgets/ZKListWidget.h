#pragma once

#include <QListWidget>

// A list whose row widgets carry the dynamic property "selection" and which
// reports context-menu requests instead of opening a menu.
class ZKListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit ZKListWidget(QWidget *parent = nullptr);

    void setSelectedItems(const QItemSelection &selection, bool selected);

Q_SIGNALS:
    void sgItemContextMenu(QListWidgetItem *item, const QPoint &pos);

public Q_SLOTS:
    void setSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};
