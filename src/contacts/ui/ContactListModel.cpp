#include "ContactListModel.h"

#include "ContactListItem.h"
#include "ContactRowSpeech.h"

#include <QSignalBlocker>

#include <iterator>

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

QMap<int, QVariant> ContactListModel::itemData(const QModelIndex &index) const
{
    QMap<int, QVariant> values = QStandardItemModel::itemData(index);
    if (const ContactListItem *item = ContactListItem::at(this, index)) {
        // The plain item's copies of slotted roles may hold cleared values.
        for (auto it = values.begin(); it != values.end();)
            it = ContactListItem::hasSlot(it.key()) ? values.erase(it) : std::next(it);
        const QMap<int, QVariant> slotted = item->slotValues();
        for (auto it = slotted.cbegin(); it != slotted.cend(); ++it)
            values.insert(it.key(), it.value());
    }
    return values;
}

QVariant ContactListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::AccessibleTextRole && index.isValid())
        return ContactRowSpeech::name(index);
    if (role == Qt::AccessibleDescriptionRole && index.isValid())
        return ContactRowSpeech::secondLine(index, m_loginsHidden && m_loginsHidden());
    return QStandardItemModel::data(index, role);
}

#include "moc_ContactListModel.cpp"
