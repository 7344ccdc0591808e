#pragma once

#include <QMap>
#include <QStandardItem>
#include <QString>
#include <QVariant>

#include <array>
#include <limits>

// What the list panel's proxies sort and filter on, read once per change of
// a row instead of once per comparison. A role the row does not have reads as
// 0 (false); a row without a valid conversation time has kNoTime, which
// orders before every real time.
struct ContactListRowKeys
{
    static constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();

    int type = 0;
    int section = 0;
    int unread = 0;
    int authType = 0;
    bool favorites = false;
    bool visible = false;
    // Milliseconds since the epoch; 0 is the time the server sends for "never".
    qint64 time = kNoTime;
    QString name;

    // Takes the new value of one role; other roles are ignored.
    void take(int role, const QVariant &value);
};

// A row of the list panel's models. Its text and the panel's roles live in
// fixed slots (no search through a list of roles, no allocation per role), and the
// values the proxies order by are kept beside them as ContactListRowKeys.
// Changes made while the row is in a model are announced as a plain item's
// are (dataChanged with the changed role).
class ContactListItem : public QStandardItem
{
public:
    enum { Type = QStandardItem::UserType + 1 };

    explicit ContactListItem(const QString &text);

    int type() const override { return Type; }
    QStandardItem *clone() const override;
    QVariant data(int role = Qt::UserRole + 1) const override;
    void setData(const QVariant &value, int role = Qt::UserRole + 1) override;

    const ContactListRowKeys &keys() const { return m_keys; }
    // The values set in the row's slots by role (what a plain item would list
    // among its item data).
    QMap<int, QVariant> slotValues() const;
    // Whether role is kept in the row's slots (the text and the panel's roles).
    static bool hasSlot(int role) { return slotOf(role) >= 0; }

    // The row at index of model when it is a ContactListItem, else null.
    static const ContactListItem *at(const QStandardItemModel *model, const QModelIndex &index);

private:
    ContactListItem(const ContactListItem &other) = default;
    static int slotOf(int role);

    // The text, then the panel's roles from TypeRole to SectionRole.
    static constexpr int kSlots = 18;
    std::array<QVariant, kSlots> m_values;
    ContactListRowKeys m_keys;
};
