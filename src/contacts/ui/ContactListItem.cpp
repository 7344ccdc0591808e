/*
 * Stores a list row's text and panel roles in an array indexed by role arithmetic, and mirrors the
 * values used for ordering and filtering into typed keys. After construction, writes go through
 * setData, which drops unchanged values, updates slot and keys together and then lets the base
 * class announce the change. Roles outside the slot range fall through to QStandardItem's own
 * storage.
 */
#include "ContactListItem.h"

#include "ContactListWidgetV2.h"

#include <QDateTime>
#include <QStandardItemModel>

namespace {

using Panel = ContactListWidgetV2;

} // namespace

void ContactListRowKeys::take(int role, const QVariant &value)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        name = value.toString();
        break;
    case Panel::TypeRole:
        type = value.toInt();
        break;
    case Panel::SectionRole:
        section = value.toInt();
        break;
    case Panel::UnreadRole:
        unread = value.toInt();
        break;
    case Panel::AuthTypeRole:
        authType = value.toInt();
        break;
    case Panel::FavoritesRole:
        favorites = value.toBool();
        break;
    case Panel::VisibleRole:
        visible = value.toBool();
        break;
    case Panel::LastMessageTimeRole: {
        const QDateTime when = value.toDateTime();
        time = when.isValid() ? when.toMSecsSinceEpoch() : kNoTime;
        break;
    }
    default:
        break;
    }
}

ContactListItem::ContactListItem(const QString &text)
{
    m_values[0] = text;
    m_keys.name = text;
}

QStandardItem *ContactListItem::clone() const
{
    return new ContactListItem(*this);
}

int ContactListItem::slotOf(int role)
{
    // TypeRole to SectionRole inclusive takes SectionRole - TypeRole + 1 slots and the text takes
    // one more, hence + 2. Widening that range without raising kSlots stops the build.
    static_assert(Panel::SectionRole - Panel::TypeRole + 2 == kSlots, "one slot per panel role");
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return 0;
    // TypeRole lands on slot 1 and SectionRole on 17; 0 or less and 18 or more are outside and
    // become -1.
    const int slot = role - Panel::TypeRole + 1;
    return slot >= 1 && slot < kSlots ? slot : -1;
}

QVariant ContactListItem::data(int role) const
{
    const int slot = slotOf(role);
    return slot < 0 ? QStandardItem::data(role) : m_values[slot];
}

void ContactListItem::setData(const QVariant &value, int role)
{
    const int slot = slotOf(role);
    if (slot < 0) {
        QStandardItem::setData(value, role);
        return;
    }
    QVariant &stored = m_values[slot];
    // The type is compared too, because QVariant's == may convert: int 1 and true could otherwise
    // pass as unchanged.
    if (stored.isValid() == value.isValid()
        && (!value.isValid() || (stored.userType() == value.userType() && stored == value)))
        return;
    stored = value;
    // The keys are updated before the announcement, since a proxy may sort or filter the row while
    // handling it.
    m_keys.take(role, value);
    // In a model, the plain item's setter announces the change (its own copy
    // of the value is never read).
    if (model())
        QStandardItem::setData(value, role);
}

QMap<int, QVariant> ContactListItem::slotValues() const
{
    QMap<int, QVariant> values;
    for (int slot = 0; slot < int(m_values.size()); ++slot)
        if (m_values[slot].isValid())
            values.insert(slot ? Panel::TypeRole + slot - 1 : int(Qt::DisplayRole), m_values[slot]);
    return values;
}

const ContactListItem *ContactListItem::at(const QStandardItemModel *model, const QModelIndex &index)
{
    if (!model || index.model() != model)
        return nullptr;
    const QStandardItem *item = model->itemFromIndex(index);
    return item && item->type() == Type ? static_cast<const ContactListItem *>(item) : nullptr;
}
