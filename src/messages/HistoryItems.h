#pragma once

#include <QAccessible>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

class BaseMessage;
class ChatModel;

// The records of a history as one flat list, the way assistive tools and the
// keyboard walk it: every record of every row in order, except the sender's
// name line above a group block (each message says its author itself).
//
// The list is built again, lazily, after the model changed. Records are
// looked up by address only while the model holds them: a record that left
// the model is never touched again. The accessible interfaces of the records
// that assistive tools asked for are kept here and dropped once their record
// has left the model (or with this object).
class HistoryItems : public QObject
{
    Q_OBJECT

public:
    explicit HistoryItems(ChatModel *model, QObject *parent = nullptr);
    ~HistoryItems() override;

    int count();
    BaseMessage *recordAt(int index);
    // -1 unless the model holds the record.
    int indexOf(const BaseMessage *record);
    bool holds(const BaseMessage *record) { return indexOf(record) >= 0; }
    // The model row of an item and its place in that row.
    int rowOf(int index);
    int placeInRow(int index);

    // Whether an item interface is kept for the record (for tests; the
    // record is not touched).
    bool keepsInterfaceOf(const BaseMessage *record) const { return m_interfaces.contains(record); }

    // The interface of an item, made by `make` on the first request.
    template<class Make> QAccessibleInterface *interfaceFor(BaseMessage *record, Make make)
    {
        if (!holds(record))
            return nullptr;
        if (const QAccessible::Id id = m_interfaces.value(record))
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(id))
                return known;
        QAccessibleInterface *made = make(record);
        m_interfaces.insert(record, QAccessible::registerAccessibleInterface(made));
        return made;
    }

Q_SIGNALS:
    // The list changed (rows came, went or changed).
    void changed();

private:
    void markChanged();
    void rebuild();
    // Drops the interfaces of records that left the model.
    void purge();

    QPointer<ChatModel> m_model;
    QVector<BaseMessage *> m_records;
    QVector<int> m_rows;
    QVector<int> m_places;
    QHash<const BaseMessage *, int> m_index;
    QHash<const BaseMessage *, QAccessible::Id> m_interfaces;
    bool m_dirty = true;
    bool m_purgeScheduled = false;
};
