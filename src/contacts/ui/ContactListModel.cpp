#include "ContactListModel.h"

#include <QSignalBlocker>

ContactListModel::ContactListModel(QObject *parent)
    : QStandardItemModel(parent)
{
}

void ContactListModel::replaceRows(const QList<QStandardItem *> &rows)
{
    beginResetModel();
    {
        // The removal and insertion inside the reset are not announced on
        // their own: the reset tells everyone to read the model again.
        const QSignalBlocker blocker(this);
        removeRows(0, rowCount());
        if (!rows.isEmpty())
            invisibleRootItem()->appendRows(rows);
    }
    endResetModel();
}
