/*
 * Flattens the model's rows of records into one numbered list of messages, with the name line at a
 * row's head left out, and keeps it in step through the model's signals. Each cached row holds its
 * records, its number and the index of its first item, while a hash leads from a record to its
 * row. Changes only mark where the numbering stops being valid, or renumber the rows above when
 * those are fewer, and the next lookup completes the rest. Interfaces of records that leave wait
 * until the event loop's next turn, so that a moved message can take its own back.
 */
#include "HistoryItems.h"

#include "BaseSystemMessage.h"
#include "ChatModel.h"

#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

bool isNameLine(const BaseMessage *record)
{
    return record->kind() == BaseMessage::System
        && static_cast<const BaseSystemMessage *>(record)->systemType() == BaseSystemMessage::UserName;
}

} // namespace

HistoryItems::HistoryItems(ChatModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    if (!model)
        return;
    connect(model, &ChatModel::rowsInserted, this, &HistoryItems::onRowsInserted);
    connect(model, &ChatModel::rowsRemoved, this, &HistoryItems::onRowsRemoved);
    connect(model, &ChatModel::dataChanged, this, &HistoryItems::onDataChanged);
    // Moves and layout changes are not followed row by row: the whole model is read again.
    connect(model, &ChatModel::rowsMoved, this, &HistoryItems::onReset);
    connect(model, &ChatModel::modelReset, this, &HistoryItems::onReset);
    connect(model, &ChatModel::layoutChanged, this, &HistoryItems::onReset);
    // Rows the model already holds send no signal.
    readAll();
}

namespace {

void deleteInterface(QAccessible::Id id)
{
    if (QAccessible::accessibleInterface(id))
        QAccessible::deleteAccessibleInterface(id);
}

} // namespace

HistoryItems::~HistoryItems()
{
    // An interface waits in one of three stores: in use, just left, or without a record. All are
    // emptied here, as a scheduled drop no longer runs once this object is gone.
    for (const Kept &kept : qAsConst(m_interfaces))
        deleteInterface(kept.id);
    for (const Kept &kept : qAsConst(m_leaving))
        deleteInterface(kept.id);
    for (const QAccessible::Id id : qAsConst(m_departed))
        deleteInterface(id);
}

bool HistoryItems::isInterfaceOf(const BaseMessage *record, const QAccessibleInterface *iface) const
{
    if (!holds(record))
        return false;
    const QAccessible::Id id = m_interfaces.value(record).id;
    // A record without an interface gives id 0; without that test a null iface would count as its
    // own.
    return id && QAccessible::accessibleInterface(id) == iface;
}

// Finds which records of a row are items. With records name, a, b the lead is 1, the count 2 and
// no places are listed; with name, a, name, b the places are 1 and 3 and the count is 2.
void HistoryItems::describe(Row &row)
{
    row.lead = 0;
    row.places.clear();
    const int size = row.records.size();
    if (size > 0 && isNameLine(row.records[0]))
        row.lead = 1;
    for (int place = row.lead; place < size; ++place) {
        if (!isNameLine(row.records[place]))
            continue;
        // Irregular: the items' places are listed.
        for (int other = row.lead; other < size; ++other)
            if (!isNameLine(row.records[other]))
                row.places.append(other);
        break;
    }
    row.count = row.places.isEmpty() ? size - row.lead : row.places.size();
}

void HistoryItems::enter(BaseMessage *record, Row *row)
{
    // This replaces an older row of the same record, which is how leave can tell that the record
    // has moved on.
    m_rowOf.insert(record, row);
    if (m_leaving.isEmpty())
        return;
    const auto left = m_leaving.find(record);
    if (left == m_leaving.end())
        return;
    // The same message moved within the operation keeps its interface; a
    // new record where a gone one was is not that one's.
    if (left.value().messageId == record->id())
        m_interfaces.insert(record, left.value());
    else
        m_departed.append(left.value().id);
    // The interface now has another store, so the pending drop must not find it here as well.
    m_leaving.erase(left);
}

void HistoryItems::leave(BaseMessage *record, const Row *row)
{
    // A record moved within the model may be in its new row already.
    const auto it = m_rowOf.find(record);
    // Name lines that were not entered end here too, so callers can pass all the records of a row.
    if (it == m_rowOf.end() || it.value() != row)
        return;
    m_rowOf.erase(it);
    if (m_interfaces.isEmpty())
        return;
    const auto kept = m_interfaces.find(record);
    if (kept == m_interfaces.end())
        return;
    // Only set aside: enter may claim it again before the drop runs.
    m_leaving.insert(record, kept.value());
    m_interfaces.erase(kept);
    scheduleDrop();
}

void HistoryItems::readAll()
{
    // All records leave before any is entered, so those still in the model get their interfaces
    // back. The rows must outlive this loop, because leave compares their addresses.
    for (const std::unique_ptr<Row> &row : m_rows)
        for (BaseMessage *record : qAsConst(row->records))
            leave(record, row.get());
    m_rows.clear();
    m_rowOf.clear();
    m_count = 0;
    m_numberedRows = 0;
    const int rows = m_model ? m_model->rowCount() : 0;
    for (int r = 0; r < rows; ++r) {
        auto row = std::make_unique<Row>();
        row->records = m_model->messagesAt(r);
        describe(*row);
        for (int k = 0; k < row->count; ++k)
            enter(row->item(k), row.get());
        m_count += row->count;
        m_rows.push_back(std::move(row));
    }
}

void HistoryItems::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || !m_model)
        return;
    // A range that does not fit the cached rows means they are out of step with the model, so
    // everything is read again.
    if (first < 0 || first > int(m_rows.size()) || last < first) {
        onReset();
        return;
    }
    // The rows are built aside and put in with one insert. They are held by pointer, so the
    // addresses in m_rowOf stay valid when the vector moves its elements.
    std::vector<std::unique_ptr<Row>> added;
    added.reserve(size_t(last - first + 1));
    for (int r = first; r <= last; ++r) {
        auto row = std::make_unique<Row>();
        row->records = m_model->messagesAt(r);
        describe(*row);
        for (int k = 0; k < row->count; ++k)
            enter(row->item(k), row.get());
        m_count += row->count;
        added.push_back(std::move(row));
    }
    m_rows.insert(m_rows.begin() + first, std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    const int count = last - first + 1;
    // An older page at the top: the rows below keep their numbers.
    if (first < m_numberedRows && nearerTheTop(first)) {
        // The row that was at first is now at first + count and still numbered. If it had number 0
        // and three rows came above it, they get -1, -2 and -3; lookups subtract base(), so
        // negative numbers do no harm.
        numberDownFrom(first + count);
        m_numberedRows += count;
    } else {
        m_numberedRows = std::min(m_numberedRows, first);
    }
    Q_EMIT changed();
}

void HistoryItems::onRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (first < 0 || last >= int(m_rows.size()) || last < first) {
        onReset();
        return;
    }
    // The records may be deleted by now: only their addresses are used.
    for (int r = first; r <= last; ++r) {
        // Must come before the erase below, which destroys the row that leave compares with.
        Row *row = m_rows[size_t(r)].get();
        for (BaseMessage *record : qAsConst(row->records))
            leave(record, row);
        m_count -= row->count;
    }
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    // Rows gone near the top leave the numbers of the rows below as they are.
    if (last + 1 < m_numberedRows && nearerTheTop(first)) {
        // The first row below the gap has moved up to first and keeps its old number, so the rows
        // above count down from it. With rows 2 and 3 of ten gone, old row 4 keeps 4 and the two
        // above it become 3 and 2.
        numberDownFrom(first);
        m_numberedRows -= last - first + 1;
    } else {
        m_numberedRows = std::min(m_numberedRows, first);
    }
    Q_EMIT changed();
}

void HistoryItems::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!m_model || topLeft.parent().isValid())
        return;
    const int first = std::max(0, topLeft.row());
    const int last = std::min(bottomRight.row(), int(m_rows.size()) - 1);
    // Differing row counts mean the cached rows cannot be matched to the model's by number.
    if (int(m_rows.size()) != m_model->rowCount()) {
        onReset();
        return;
    }
    for (int r = first; r <= last; ++r)
        reread(*m_rows[size_t(r)], r);
    Q_EMIT changed();
}

void HistoryItems::reread(Row &row, int modelRow)
{
    const QVector<BaseMessage *> &now = m_model->messagesAt(modelRow);
    const QVector<BaseMessage *> before = row.records;
    // The cached vector shares its buffer with the model's until one of them is written to, so the
    // same buffer and size mean that nothing changed.
    if (before.constData() == now.constData() && before.size() == now.size())
        return;
    // What differs: the part between the common start and the common end
    // (a read mark changes nothing here, an append adds one record).
    const int shorter = std::min(before.size(), now.size());
    int head = 0;
    while (head < shorter && before[head] == now[head])
        ++head;
    int tail = 0;
    // The bound keeps the two common parts from overlapping in the shorter vector. From name, a, b
    // to name, a, x, b the head is 2 and the tail 1: nothing leaves and only x enters.
    while (tail < shorter - head && before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const int oldCount = row.count;
    const int oldLead = row.lead;
    // Leaving comes before entering, so a record that only changed its place in the row finds its
    // interface again.
    for (int i = head; i < before.size() - tail; ++i)
        leave(before[i], &row);
    row.records = now;
    // Only the records that came in are looked at; the structure is read
    // again in full when the row's head changed under a name line, or a name
    // line stands where no block has one (the model makes neither).
    bool regular = row.places.isEmpty() && !(head == 0 && oldLead == 1);
    if (regular) {
        // With a common start the first record is the same and so is the lead. Otherwise the old
        // row had no name line, and one may have come: from a to name, a the lead becomes 1 and
        // the count stays 1.
        row.lead = !now.isEmpty() && (head > 0 ? oldLead == 1 : isNameLine(now[0])) ? 1 : 0;
        for (int i = std::max(head, 1); i < now.size() - tail && regular; ++i)
            regular = !isNameLine(now[i]);
    }
    if (regular) {
        row.count = now.size() - row.lead;
        // Starts past the lead, so that a new name line is not entered as an item.
        for (int i = std::max(head, row.lead); i < now.size() - tail; ++i)
            enter(now[i], &row);
    } else {
        // Records that stayed are still mapped to this row, so entering them again changes
        // nothing.
        describe(row);
        for (int k = 0; k < row.count; ++k)
            enter(row.item(k), &row);
    }
    m_count += row.count - oldCount;
    // The rows below start elsewhere in the list, or (near the top: a page
    // into the top block) the rows above and the row itself do.
    if (row.count == oldCount)
        return;
    // The row below keeps its start and this row's is counted back from it. If the top row starts
    // at 0 and grows from 10 items to 15, the next row stays at 10 and the top row gets -5.
    if (modelRow + 1 < m_numberedRows && nearerTheTop(modelRow))
        numberDownFrom(modelRow + 1);
    else
        m_numberedRows = std::min(m_numberedRows, modelRow + 1);
}

void HistoryItems::onReset()
{
    readAll();
    Q_EMIT changed();
}

// Continues the numbering from the last valid row. Rows from m_numberedRows on may hold stale
// numbers, so lookups that use them call this first.
void HistoryItems::renumber()
{
    const int rows = int(m_rows.size());
    if (m_numberedRows >= rows)
        return;
    int index = 0;
    int number = 0;
    // Going on from the row above keeps whatever offset the numbering has; it starts at 0 only
    // when no row is numbered.
    if (m_numberedRows > 0) {
        const Row &previous = *m_rows[size_t(m_numberedRows - 1)];
        index = previous.first + previous.count;
        number = previous.row + 1;
    }
    for (int r = m_numberedRows; r < rows; ++r) {
        Row &row = *m_rows[size_t(r)];
        row.row = number++;
        row.first = index;
        index += row.count;
    }
    m_numberedRows = rows;
}

// Tells whether fewer rows lie above than from this row on: row 2 of 10 is nearer the top, row 5
// is not.
bool HistoryItems::nearerTheTop(int row) const
{
    return row < int(m_rows.size()) - row;
}

// Needs a numbered row at end when there are rows above it. It goes upwards because each row takes
// its numbers from the one below.
void HistoryItems::numberDownFrom(int end)
{
    for (int r = end - 1; r >= 0; --r) {
        Row &row = *m_rows[size_t(r)];
        const Row &below = *m_rows[size_t(r + 1)];
        row.row = below.row - 1;
        row.first = below.first - row.count;
    }
}

const HistoryItems::Row *HistoryItems::rowAtIndex(int index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    // The search below needs the starts in ascending order, which only a complete numbering gives.
    renumber();
    // The last row starting at or before index that has items.
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), index + base().first,
                               [](int value, const std::unique_ptr<Row> &row) { return value < row->first; });
    // An empty row starts where the next one does: counts 3, 0, 2 give starts 0, 3, 3 from a base
    // of 0, and index 3 lands on the third row.
    while (it != m_rows.begin()) {
        --it;
        if ((*it)->count > 0)
            return it->get();
    }
    return nullptr;
}

BaseMessage *HistoryItems::recordAt(int index)
{
    const Row *row = rowAtIndex(index);
    return row ? row->item(index - firstOf(*row)) : nullptr;
}

int HistoryItems::indexOf(const BaseMessage *record)
{
    if (!record)
        return -1;
    // The pointer serves only as a key and is not read through, so even a deleted record's address
    // can be looked up.
    const Row *row = m_rowOf.value(record);
    if (!row)
        return -1;
    renumber();
    // The place counts the name line, the index does not: in name, a, b with a first index of 5, b
    // has place 2 and index 5 + 2 - 1 = 6.
    const int place
        = int(std::find(row->records.cbegin(), row->records.cend(), record) - row->records.cbegin());
    if (row->places.isEmpty())
        return firstOf(*row) + place - row->lead;
    const int k = row->places.indexOf(place);
    return k < 0 ? -1 : firstOf(*row) + k;
}

int HistoryItems::rowOf(int index)
{
    const Row *row = rowAtIndex(index);
    // Stored row numbers may be shifted after changes near the top; taking off the base gives the
    // model's row.
    return row ? row->row - base().row : -1;
}

int HistoryItems::placeInRow(int index)
{
    const Row *row = rowAtIndex(index);
    return row ? row->placeOf(index - firstOf(*row)) : -1;
}

void HistoryItems::scheduleDrop()
{
    // Not from inside the model's operation, which may have started from a
    // question asked of the interface.
    if (m_dropScheduled)
        return;
    // One drop serves all that leaves before it runs.
    m_dropScheduled = true;
    QTimer::singleShot(0, this, &HistoryItems::dropDeparted);
}

void HistoryItems::dropDeparted()
{
    m_dropScheduled = false;
    // Both stores are emptied before any interface is deleted, so a record leaving meanwhile goes
    // into a fresh store and schedules its own drop.
    const QHash<const BaseMessage *, Kept> leaving = std::exchange(m_leaving, {});
    const QVector<QAccessible::Id> departed = std::exchange(m_departed, {});
    for (const Kept &kept : leaving)
        deleteInterface(kept.id);
    for (const QAccessible::Id id : departed)
        deleteInterface(id);
}

#include "moc_HistoryItems.cpp"
