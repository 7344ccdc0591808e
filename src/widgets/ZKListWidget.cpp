/*
 * Copies each change of the selection into a property of the row widgets, where style sheet rules
 * can use it.
 */
#include "ZKListWidget.h"

#include "CurrentRowFocus.h"

#include <QContextMenuEvent>

ZKListWidget::ZKListWidget(QWidget *parent)
    : QListWidget(parent)
{
    CurrentRowFocus::watch(this);
    // Tied to the selection model of this moment; a model set later would need its own connection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZKListWidget::setSelectionChanged);
}

void ZKListWidget::setSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Both hold only what changed, so other rows are not restyled.
    setSelectedItems(selected, true);
    setSelectedItems(deselected, false);
}

void ZKListWidget::setSelectedItems(const QItemSelection &selection, bool selected)
{
    const QModelIndexList indexes = selection.indexes();
    for (const QModelIndex &index : indexes) {
        QWidget *widget = indexWidget(index);
        if (!widget)
            continue;
        widget->setProperty("selection", selected);
        // Setting the same sheet again makes rules on the property apply now.
        widget->setStyleSheet(widget->styleSheet());
    }
}

void ZKListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // Passes the current item, not one looked up at the position; null when there is none.
    Q_EMIT sgItemContextMenu(currentItem(), event->globalPos());
    event->accept();
}

#include "moc_ZKListWidget.cpp"
