#pragma once

#include "BaseMessage.h"

#include <QAccessible>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <deque>
#include <memory>

class ChatModel;
class QModelIndex;

// The records of a history as one flat list, the way assistive tools and the
// keyboard walk it: every record of every row in order, except the sender's
// name line above a group block (each message says its author itself).
//
// The list follows the model's changes as they come: an inserted, removed or
// changed row costs what it holds (a changed row: the records that differ),
// never the whole history, so that a long history stays as fast with the
// keyboard or a screen reader on it as without. A change numbers the rows
// on its nearer side again: near the top (older pages) the rows above it at
// once, further down the rows below it, when a place is next asked for.
//
// Records are looked up by address only while the model holds them: a record
// that left the model is never touched again. The accessible interfaces of the
// records that assistive tools asked for are kept here; once its record has
// left the model an interface answers nothing and is dropped after the
// model's operation (or with this object).
class HistoryItems : public QObject
{
    Q_OBJECT

public:
    explicit HistoryItems(ChatModel *model, QObject *parent = nullptr);
    ~HistoryItems() override;

    int count() const { return m_count; }
    BaseMessage *recordAt(int index);
    // -1 unless the model holds the record.
    int indexOf(const BaseMessage *record);
    // Never touches the record: it may be gone.
    bool holds(const BaseMessage *record) const { return record && m_rowOf.contains(record); }
    // The model row of an item and its place in that row.
    int rowOf(int index);
    int placeInRow(int index);

    // Whether an item interface is kept for the record (for tests; the
    // record is not touched).
    bool keepsInterfaceOf(const BaseMessage *record) const
    {
        return m_interfaces.contains(record) || m_leaving.contains(record);
    }
    // Whether iface is the item interface of a record the model holds (not
    // one kept for a record that left, whose address a newer record may have
    // taken).
    bool isInterfaceOf(const BaseMessage *record, const QAccessibleInterface *iface) const;

    // The interface of an item, made by `make` on the first request.
    template<class Make> QAccessibleInterface *interfaceFor(BaseMessage *record, Make make)
    {
        if (!holds(record))
            return nullptr;
        if (const QAccessible::Id id = m_interfaces.value(record).id)
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(id))
                return known;
        QAccessibleInterface *made = make(record);
        m_interfaces.insert(record, {QAccessible::registerAccessibleInterface(made), record->id()});
        return made;
    }

Q_SIGNALS:
    // The list changed (rows came, went or changed).
    void changed();

private:
    // An item interface and the id of its record's message.
    struct Kept
    {
        QAccessible::Id id = 0;
        int messageId = 0;
    };

    // One model row as the list sees it.
    struct Row
    {
        // The row's records when last read (shared with the model's until it changes them).
        QVector<BaseMessage *> records;
        // The records before the first item (a group block's name line).
        int lead = 0;
        // The items' places in records when other than lead, lead + 1, ...
        // (a name line further down; the model makes none).
        QVector<int> places;
        int count = 0;
        // Valid below m_numberedRows, counted from the top row's numbers
        // (see base()): rows that come above keep the others' numbers.
        int row = 0;
        int first = 0;

        BaseMessage *item(int k) const { return records[places.isEmpty() ? lead + k : places[k]]; }
        int placeOf(int k) const { return places.isEmpty() ? lead + k : places[k]; }
    };

    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void onReset();
    void readAll();

    // Reads the row's structure from records (each of them held by the model).
    static void describe(Row &row);
    // Records come into or leave the list (a name line never is an item).
    void enter(BaseMessage *record, Row *row);
    void leave(BaseMessage *record, const Row *row);
    void reread(Row &row, int modelRow);
    // Numbers the rows from m_numberedRows on.
    void renumber();
    // Whether the row is nearer the top than the end: a change there costs
    // less numbering the rows above it than the rows below.
    bool nearerTheTop(int row) const;
    // Numbers the rows above end down from end's numbers (end is numbered);
    // the rows from end on keep theirs.
    void numberDownFrom(int end);
    // The top row's numbers, which the numbers of the others count from
    // (once numbered).
    const Row &base() const { return *m_rows.front(); }
    // The place of a numbered row's first item in the list.
    int firstOf(const Row &row) const { return row.first - base().first; }
    // The row of the item at index; null outside the list.
    const Row *rowAtIndex(int index);
    void scheduleDrop();
    void dropDeparted();

    QPointer<ChatModel> m_model;
    // Rows come and go mostly at the two ends.
    std::deque<std::unique_ptr<Row>> m_rows;
    QHash<const BaseMessage *, Row *> m_rowOf;
    int m_count = 0;
    int m_numberedRows = 0;
    QHash<const BaseMessage *, Kept> m_interfaces;
    // Interfaces of records that left during the model's operation: a record
    // that comes back in it (moved, a block split) keeps its interface; the
    // others are dropped after it.
    QHash<const BaseMessage *, Kept> m_leaving;
    QVector<QAccessible::Id> m_departed;
    bool m_dropScheduled = false;
};
