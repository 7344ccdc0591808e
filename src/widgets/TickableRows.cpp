/*
 * Both overloads end in KeyboardRows::markTickable(); the list widget form first adapts its toggle
 * to a model index.
 */
#include "TickableRows.h"

#include "KeyboardRows.h"

#include <QListWidget>

#include <utility>

void TickableRows::mark(QListWidget *list, std::function<void(QListWidgetItem *)> toggle)
{
    // An empty toggle still gives a callable wrapper, which then does nothing.
    mark(static_cast<QAbstractItemView *>(list), [list, toggle = std::move(toggle)](const QModelIndex &row) {
        if (toggle)
            toggle(list->item(row.row()));
    });
}

void TickableRows::mark(QAbstractItemView *list, std::function<void(const QModelIndex &)> toggle)
{
    KeyboardRows::markTickable(list, std::move(toggle));
}
