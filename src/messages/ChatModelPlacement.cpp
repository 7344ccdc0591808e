// The history model's order of ids: where a numbered record goes when it is
// not simply the newest (bottom) or the oldest (top) one.

#include "ChatModel.h"

#include "BaseUserMessage.h"
#include "SystemDateDividerMessage.h"
#include "SystemUserNameMessage.h"
#include "messages_logging.h"

namespace {

bool isSystemOf(const BaseMessage *message, BaseSystemMessage::SystemType type)
{
    return message && message->kind() == BaseMessage::System
        && static_cast<const BaseSystemMessage *>(message)->systemType() == type;
}

bool isDividerRow(const QVector<BaseMessage *> &row)
{
    return isSystemOf(row.value(0), BaseSystemMessage::DateDivider);
}

// A run of one sender's messages (in a group chat headed by the name).
bool isBlockRow(const QVector<BaseMessage *> &row)
{
    const BaseMessage *first = row.value(0);
    return first && (first->kind() == BaseMessage::User || isSystemOf(first, BaseSystemMessage::UserName));
}

QDate dayOf(const BaseMessage *message)
{
    return message->time().toLocalTime().date();
}

// The first dated record of a row: a block's name line carries no day of its own.
const BaseMessage *firstDated(const QVector<BaseMessage *> &row)
{
    for (const BaseMessage *message : row) {
        if (!isSystemOf(message, BaseSystemMessage::UserName))
            return message;
    }
    return nullptr;
}

} // namespace

int ChatModel::oldestNumberedId() const
{
    for (const QVector<BaseMessage *> &row : m_rows) {
        for (const BaseMessage *message : row) {
            if (message->id() > 0)
                return message->id();
        }
    }
    return 0;
}

int ChatModel::newestNumberedId() const
{
    for (auto row = m_rows.crbegin(); row != m_rows.crend(); ++row) {
        for (int i = row->size() - 1; i >= 0; --i) {
            if (row->at(i)->id() > 0)
                return row->at(i)->id();
        }
    }
    return 0;
}

void ChatModel::placeInOrder(BaseMessage *message)
{
    const int id = message->id();
    // The numbered record it follows: the newest one with a smaller id.
    Position above;
    for (int row = rowCount() - 1; row >= 0 && above.row < 0; --row) {
        const QVector<BaseMessage *> &records = m_rows[static_cast<size_t>(row)];
        for (int i = records.size() - 1; i >= 0; --i) {
            const int other = records.at(i)->id();
            if (other > 0 && other < id) {
                above = {row, i};
                break;
            }
        }
    }
    if (above.row < 0) {
        insertAtTop(message);
        return;
    }
    const QVector<BaseMessage *> &aboveRow = m_rows[static_cast<size_t>(above.row)];
    if (above.row == rowCount() - 1 && above.index == aboveRow.size() - 1) {
        appendAtBottom(message);
        return;
    }
    qCInfo(lcChatModel) << "message" << id << "goes to its place among the messages held";
    insertAfter(above, message);
}

void ChatModel::insertAfter(Position above, BaseMessage *message)
{
    const BaseMessage *previous = m_rows[static_cast<size_t>(above.row)][above.index];
    const QDate day = dayOf(message);
    const bool user = message->kind() == BaseMessage::User;
    const int sender = user ? static_cast<BaseUserMessage *>(message)->senderId() : m_invalidUserId;
    const bool previousInBlock = isBlockRow(m_rows[static_cast<size_t>(above.row)]);

    // Right after the previous message of the same sender and day, in its block.
    if (previousInBlock && user && rowSender(above.row) == sender && dayOf(previous) == day) {
        m_rows[static_cast<size_t>(above.row)].insert(above.index + 1, message);
        signalRowChanged(above.row);
        return;
    }
    int at = above.row + 1;
    // Inside another sender's block (or another day's part of one): the block
    // is split there, the rest gets a name line of its own.
    QVector<BaseMessage *> &aboveRow = m_rows[static_cast<size_t>(above.row)];
    if (previousInBlock && above.index + 1 < aboveRow.size()) {
        QVector<BaseMessage *> rest = aboveRow.mid(above.index + 1);
        aboveRow.resize(above.index + 1);
        signalRowChanged(above.row);
        if (m_chatType == ChatView::GroupChat) {
            const auto *first = static_cast<const BaseUserMessage *>(rest.first());
            rest.prepend(new SystemUserNameMessage(first->time(), first->senderId(), first->senderName()));
        }
        insertRow(at, rest);
    }
    // Another day than the message before it: under its own day's divider.
    if (dayOf(previous) != day) {
        const QVector<BaseMessage *> &next = messagesAt(at);
        if (isDividerRow(next) && dayOf(next.first()) == day)
            ++at;
        else
            insertRow(at++, {new SystemDateDividerMessage(message->time())});
    }
    if (user && at < rowCount() && isBlockRow(messagesAt(at)) && rowSender(at) == sender
        && dayOf(firstDated(messagesAt(at))) == day) {
        m_rows[static_cast<size_t>(at)].insert(m_chatType == ChatView::GroupChat ? 1 : 0, message);
        signalRowChanged(at);
    } else {
        if (!user)
            applyBookkeeping(message);
        insertRow(at, user ? newBlock(message) : QVector<BaseMessage *> {message});
    }
    // What follows on another day keeps a divider of its own.
    const int after = at + 1;
    if (after < rowCount() && !isDividerRow(messagesAt(after))) {
        const BaseMessage *next = firstDated(messagesAt(after));
        if (next && dayOf(next) != day)
            insertRow(after, {new SystemDateDividerMessage(next->time())});
    }
}

void ChatModel::keepInOrder(Position at)
{
    const BaseMessage *message = m_rows[static_cast<size_t>(at.row)][at.index];
    const int id = message->id();
    if (id <= 0)
        return;
    // The numbered neighbours: the closest above and below.
    int before = 0;
    for (int row = at.row, i = at.index - 1; row >= 0 && before == 0; --row) {
        const QVector<BaseMessage *> &records = m_rows[static_cast<size_t>(row)];
        if (row != at.row)
            i = records.size() - 1;
        for (; i >= 0; --i) {
            if (records.at(i)->id() > 0) {
                before = records.at(i)->id();
                break;
            }
        }
    }
    int after = 0;
    for (int row = at.row, i = at.index + 1; row < rowCount() && after == 0; ++row) {
        const QVector<BaseMessage *> &records = m_rows[static_cast<size_t>(row)];
        if (row != at.row)
            i = 0;
        for (; i < records.size(); ++i) {
            if (records.at(i)->id() > 0) {
                after = records.at(i)->id();
                break;
            }
        }
    }
    if ((before == 0 || before < id) && (after == 0 || after > id))
        return;
    qCInfo(lcChatModel) << "message" << id << "moves to its place between" << before << "and" << after;
    BaseMessage *moved = takeMessage(id);
    m_heldIds.insert(id);
    placeInOrder(moved);
}

bool ChatModel::placeAtTime(BaseMessage *message, int afterId)
{
    if (!message || message->id() != 0)
        return false;
    Position above = afterId > 0 ? find(afterId) : Position();
    if (above.row >= 0) {
        // Message times are whole seconds: the message the row followed when
        // it was written places it better than its time.
        while (above.row + 1 < rowCount()) {
            const QVector<BaseMessage *> &next = m_rows[static_cast<size_t>(above.row + 1)];
            if (above.index + 1 < m_rows[static_cast<size_t>(above.row)].size() || next.size() != 1
                || next.first()->id() != 0 || !isSystemOf(next.first(), BaseSystemMessage::KeyChange))
                break;
            above = {above.row + 1, 0};
        }
        const QVector<BaseMessage *> &aboveRow = m_rows[static_cast<size_t>(above.row)];
        if (above.row == rowCount() - 1 && above.index == aboveRow.size() - 1)
            appendAtBottom(message);
        else
            insertAfter(above, message);
        return true;
    }
    // The record it follows: the newest dated one (no divider, loading row or
    // name line) that is not newer than it.
    bool anyDated = false;
    for (int row = rowCount() - 1; row >= 0 && above.row < 0; --row) {
        const QVector<BaseMessage *> &records = m_rows[static_cast<size_t>(row)];
        for (int i = records.size() - 1; i >= 0; --i) {
            const BaseMessage *record = records.at(i);
            if (isSystemOf(record, BaseSystemMessage::DateDivider)
                || isSystemOf(record, BaseSystemMessage::Loading)
                || isSystemOf(record, BaseSystemMessage::UserName))
                continue;
            anyDated = true;
            if (record->time() <= message->time()) {
                above = {row, i};
                break;
            }
        }
    }
    if (above.row < 0) {
        if (anyDated && canLoad())
            return false;
        insertAtTop(message);
        return true;
    }
    const QVector<BaseMessage *> &aboveRow = m_rows[static_cast<size_t>(above.row)];
    if (above.row == rowCount() - 1 && above.index == aboveRow.size() - 1)
        appendAtBottom(message);
    else
        insertAfter(above, message);
    return true;
}
