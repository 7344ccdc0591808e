/*
 * Holds a conversation as a list of rows, each a vector of message records the model owns: a run
 * of one sender's messages, or a system record such as a date divider. New messages enter at the
 * bottom and older pages at m_historyRow, the slot under the topmost divider, while takeNew turns
 * away ids already held. Requests, answers and calls are also tracked through raw pointers, so a
 * single record must pass through forget before it is deleted. Changed call rows are queued in
 * m_callRowsChanged and signalled by refreshCallRows once the operation is done.
 */
#include "ChatModel.h"

#include "BaseUserMessage.h"
#include "MessageConverter.h"
#include "SystemCallMessage.h"
#include "SystemDateDividerMessage.h"
#include "SystemGkRequestMessage.h"
#include "SystemGkSentMessage.h"
#include "SystemLoadingMessage.h"
#include "SystemNewMessagesMessage.h"
#include "SystemSubscribeAnswerMessage.h"
#include "SystemSubscribeRequestMessage.h"
#include "SystemUndecryptedMessage.h"
#include "SystemUserNameMessage.h"
#include "UserSimpleMessage.h"
#include "messages_logging.h"

#include <algorithm>
#include <utility>

const int ChatModel::m_invalidUserId = -1;

namespace {

const QVector<BaseMessage *> kNoMessages;

bool isSystem(const BaseMessage *message, BaseSystemMessage::SystemType type)
{
    // Null is accepted because callers pass value(0) of a row, which is null when the row is
    // empty. The kind is checked before the cast, which is valid for system records only.
    return message && message->kind() == BaseMessage::System
        && static_cast<const BaseSystemMessage *>(message)->systemType() == type;
}

void deactivate(SystemGkRequestMessage *request)
{
    // The flag is changed in a local copy that setInfo writes back whole, so the other fields keep
    // their values.
    SystemGkRequestMessage::GkRequestInfo info = request->requestInfo();
    info.isActive = false;
    request->setInfo(QVariant::fromValue(info));
}

void deactivate(SystemSubscribeRequestMessage *request)
{
    SystemSubscribeRequestMessage::SubscribeRequestInfo info = request->requestInfo();
    info.isActive = false;
    request->setInfo(QVariant::fromValue(info));
}

} // namespace

namespace {

// A row's records as text, so the display role reads as text wherever a
// text is expected of it (item-model tools).
QString rowAsText(const QVector<BaseMessage *> &messages)
{
    // A row with the ids 0, 14 and 15 reads as "0 14 15".
    QStringList ids;
    for (const BaseMessage *message : messages)
        ids << QString::number(message->id());
    return ids.join(QLatin1Char(' '));
}

void registerRowConversion()
{
    // The static makes this run once per process, however many models are created; Qt refuses a
    // second converter for the same pair of types.
    static const bool done = QMetaType::registerConverter<QVector<BaseMessage *>, QString>(rowAsText);
    Q_UNUSED(done)
}

} // namespace

ChatModel::ChatModel(ChatView::ChatType type, QObject *parent)
    : QAbstractListModel(parent)
    , m_chatType(type)
{
    Messages::registerMetaTypes();
    registerRowConversion();
}

ChatModel::~ChatModel()
{
    clearAllData();
}

int ChatModel::rowCount(const QModelIndex &parent) const
{
    // A list: rows have no children.
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_rows.size());
}

QVariant ChatModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // The value carries the record pointers themselves, which stay the model's and must not be
    // used once a record is deleted.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QVariant::fromValue(m_rows[static_cast<size_t>(index.row())]);
    if (role == Qt::UserRole)
        return rowSender(index.row());
    return {};
}

Qt::ItemFlags ChatModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractListModel::flags(index);
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

const QVector<BaseMessage *> &ChatModel::messagesAt(int row) const
{
    // The result is a reference, so a row out of range needs a lasting empty vector to refer to.
    if (row < 0 || row >= rowCount())
        return kNoMessages;
    return m_rows[static_cast<size_t>(row)];
}

int ChatModel::rowSender(int row) const
{
    const QVector<BaseMessage *> &messages = messagesAt(row);
    if (messages.isEmpty())
        return m_invalidUserId;
    // The first record speaks for the row: a user message gives its sender, and the name record
    // that opens a group block gives the same id.
    const BaseMessage *first = messages.first();
    if (first->kind() == BaseMessage::User)
        return static_cast<const BaseUserMessage *>(first)->senderId();
    if (isSystem(first, BaseSystemMessage::UserName))
        return static_cast<const SystemUserNameMessage *>(first)->userInfo().userId;
    return m_invalidUserId;
}

bool ChatModel::needToCreateDateDivider(const QDateTime &time, CreationType type) const
{
    const QDateTime &stored = type == Top ? m_oldestDate : m_newestDate;
    if (stored.isNull())
        return true;
    // Days are compared in local time, so 23:58 and 00:03 five minutes later get a divider between
    // them.
    return stored.toLocalTime().date() != time.toLocalTime().date();
}

void ChatModel::insertRow(int row, const QVector<BaseMessage *> &messages)
{
    // m_historyRow is not moved here; a caller that inserts above it has to adjust it, as
    // prepareToLoadHistory does.
    row = qBound(0, row, rowCount());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, messages);
    endInsertRows();
}

void ChatModel::createRow(BaseMessage *message, CreationType type)
{
    createRow(QVector<BaseMessage *> {message}, type);
}

void ChatModel::createRow(const QVector<BaseMessage *> &messages, CreationType type)
{
    insertRow(type == Bottom ? rowCount() : m_historyRow, messages);
}

void ChatModel::removeRowRange(int first, int last)
{
    // m_historyRow is corrected before endRemoveRows, so slots answering that signal find it in
    // step with the rows. With it at 4, removing rows 1 to 2 gives 4 - (min(4, 3) - 1) = 2.
    beginRemoveRows(QModelIndex(), first, last);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    // Rows above the history row moved it up.
    if (first < m_historyRow)
        m_historyRow -= qMin(m_historyRow, last + 1) - first;
    m_historyRow = qBound(0, m_historyRow, rowCount());
    endRemoveRows();
}

void ChatModel::signalRowChanged(int row)
{
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

QVector<BaseMessage *> ChatModel::newBlock(BaseMessage *message) const
{
    // The cast needs a user message, so the kind must be checked before the call. In a group chat
    // the name record takes index 0 and the messages start at 1.
    auto *user = static_cast<BaseUserMessage *>(message);
    if (m_chatType == ChatView::GroupChat)
        return {new SystemUserNameMessage(user->time(), user->senderId(), user->senderName()), message};
    return {message};
}

void ChatModel::addMessage(BaseMessage *message)
{
    qCInfo(lcChatModel) << "void ChatModel::addMessage(BaseMessage *)";
    if (!message || !takeNew(message))
        return;
    // A message with a positive id below the newest one held came late and goes to its place among
    // the rows.
    if (message->id() > 0 && message->id() < newestNumberedId())
        placeInOrder(message);
    else
        appendAtBottom(message);
    refreshCallRows();
}

void ChatModel::appendAtBottom(BaseMessage *message)
{
    // The divider is made before the last row is examined: being the last row then, and without a
    // sender, it makes a new day start a new block even for the same sender.
    if (needToCreateDateDivider(message->time(), Bottom)) {
        const bool firstDivider = m_oldestDate.isNull();
        createRow(new SystemDateDividerMessage(message->time()), Bottom);
        m_newestDate = message->time();
        if (m_oldestDate.isNull())
            m_oldestDate = message->time();
        // The first dated row: older pages go below its divider.
        if (firstDivider)
            m_historyRow = rowCount();
    }
    if (message->kind() == BaseMessage::User) {
        const int last = rowCount() - 1;
        const int sender = static_cast<BaseUserMessage *>(message)->senderId();
        if (last >= 0 && rowSender(last) == sender) {
            m_rows[static_cast<size_t>(last)].append(message);
            signalRowChanged(last);
        } else {
            createRow(newBlock(message), Bottom);
        }
        return;
    }
    // Done before the row exists, so views first see a request with its active flag already
    // settled.
    applyBookkeeping(message);
    createRow(message, Bottom);
}

void ChatModel::loadMoreMessages(const QVector<BaseMessage *> &messages)
{
    qCInfo(lcChatModel) << "void ChatModel::loadMoreMessages(const QVector<BaseMessage *> &)"
                        << messages.size();
    if (messages.isEmpty()) {
        m_allLoaded = true;
    } else if (!m_loadingAllowed) {
        // The page belongs to the model from the call on, so a refused one is deleted here.
        qDeleteAll(messages);
    } else {
        // In the order of ids, whatever order the server sent them in.
        QVector<BaseMessage *> page;
        for (BaseMessage *message : messages) {
            if (message)
                page.append(message);
        }
        std::stable_sort(page.begin(), page.end(),
                         [](const BaseMessage *a, const BaseMessage *b) { return a->id() < b->id(); });
        // What is not older than the oldest message held is no part of the
        // older history: it goes to its place.
        const int oldest = oldestNumberedId();
        // With an oldest id of 0 the whole page counts as older. With 50, a page of 48, 49 and 51
        // gives two older records and one to place.
        QVector<BaseMessage *> older;
        for (BaseMessage *message : qAsConst(page)) {
            if (oldest == 0 || message->id() < oldest) {
                older.append(message);
            } else if (takeNew(message)) {
                placeInOrder(message);
            }
        }
        const int n = qMin(older.size(), kPageCap);
        for (int i = n; i < older.size(); ++i)
            delete older[i];
        // Runs from the highest id down because each insert lands above the one before: 6, 5, 4
        // end up reading 4, 5, 6.
        for (int i = n - 1; i >= 0; --i) {
            BaseMessage *message = older[i];
            if (takeNew(message))
                insertAtTop(message);
        }
    }
    // The loading row goes after the page is in, since insertAtTop counts it while m_loading is
    // set. The flag outlasts the removal signals, so checkAndSetReadyToLoad refuses a request made
    // from them.
    if (m_loading && !m_rows.empty() && isSystem(m_rows.front().value(0), BaseSystemMessage::Loading)) {
        // Copied because removeRowRange destroys the row; the record is deleted once the views
        // know the row is gone.
        const QVector<BaseMessage *> loadingRow = m_rows.front();
        removeRowRange(0, 0);
        qDeleteAll(loadingRow);
    }
    m_loading = false;
    refreshCallRows();
}

void ChatModel::insertAtTop(BaseMessage *message)
{
    if (needToCreateDateDivider(message->time(), Top)) {
        // An older day's divider goes to the very top, or to row 1 under the loading row. Its
        // messages then enter right below it, at 1 or 2.
        m_historyRow = m_loading ? 1 : 0;
        createRow(new SystemDateDividerMessage(message->time()), Top);
        m_oldestDate = message->time();
        if (m_newestDate.isNull())
            m_newestDate = message->time();
        m_historyRow = m_loading ? 2 : 1;
    }
    m_historyRow = qBound(0, m_historyRow, rowCount());
    if (message->kind() == BaseMessage::User) {
        const int sender = static_cast<BaseUserMessage *>(message)->senderId();
        if (m_historyRow < rowCount() && rowSender(m_historyRow) == sender) {
            QVector<BaseMessage *> &row = m_rows[static_cast<size_t>(m_historyRow)];
            // Index 0 of a group block is the name record, which has to stay first for rowSender
            // to read.
            row.insert(m_chatType == ChatView::GroupChat ? 1 : 0, message);
            signalRowChanged(m_historyRow);
        } else {
            createRow(newBlock(message), Top);
        }
        return;
    }
    // Later pages are refused from here on, but the rest of this one still goes in, as
    // loadMoreMessages tests the flag once, at its start.
    if (isSystem(message, BaseSystemMessage::Undecrypted))
        m_loadingAllowed = false;
    applyBookkeeping(message);
    createRow(message, Top);
}

void ChatModel::prepareToLoadHistory()
{
    qCInfo(lcChatModel) << "void ChatModel::prepareToLoadHistory()";
    if (m_loading)
        return;
    // Set before the insert, so a view that asks for a page on the insert signal is refused. The
    // new row 0 then pushes the history row down, say from 1 to 2.
    m_loading = true;
    const int history = m_historyRow;
    insertRow(0, {new SystemLoadingMessage});
    m_historyRow = qBound(0, history + 1, rowCount());
}

void ChatModel::cancelLoading()
{
    if (!m_loading)
        return;
    qCInfo(lcChatModel) << "void ChatModel::cancelLoading()";
    // removeRowRange also moves m_historyRow back up by the row that prepareToLoadHistory added.
    if (!m_rows.empty() && isSystem(m_rows.front().value(0), BaseSystemMessage::Loading)) {
        const QVector<BaseMessage *> loadingRow = m_rows.front();
        removeRowRange(0, 0);
        qDeleteAll(loadingRow);
    }
    m_loading = false;
}

// Takes over the new record in every case, either putting it in the old one's slot or deleting it;
// the result tells whether the old id was found.
bool ChatModel::replaceMessage(int id, BaseMessage *message)
{
    if (!message)
        return false;
    const Position at = find(id);
    if (at.row < 0) {
        delete message;
        return false;
    }
    if (message->id() != id && contains(message->id())) {
        // Shown already (a page brought it first): the old row just goes.
        delete message;
        deleteMessage(id);
        return true;
    }
    BaseMessage *&slot = m_rows[static_cast<size_t>(at.row)][at.index];
    // forget and the id lookup both read the old record, so they come before its deletion. Id 0 is
    // shared by the model's own rows and stays out of the set.
    forget(slot);
    m_heldIds.remove(slot->id());
    delete slot;
    slot = message;
    if (message->id() != 0)
        m_heldIds.insert(message->id());
    applyBookkeeping(message);
    signalRowChanged(at.row);
    keepInOrder(at);
    refreshCallRows();
    return true;
}

int ChatModel::markNewMessages(int id)
{
    // Every signal below may have a view ask for a page at once (a loading
    // row comes at the top): no row number is kept across one.
    const Position at = find(id);
    if (at.row < 0 || m_newMessagesLine)
        return -1;
    QVector<BaseMessage *> &records = m_rows[static_cast<size_t>(at.row)];
    const BaseMessage *record = records.at(at.index);
    const bool named = isSystem(records.first(), BaseSystemMessage::UserName);
    if (at.index > (named ? 1 : 0)) {
        // Inside its sender's block: the rest of the block goes below the line.
        const int before = records.at(at.index - 1)->id();
        // With [name, 10, 11, 12] and id 11, the row keeps [name, 10] and the rest becomes [name,
        // 11, 12]. The records reference must not be used after insertRow, which can move the rows
        // in memory; the record pointer is not affected by that.
        QVector<BaseMessage *> rest = records.mid(at.index);
        records.resize(at.index);
        if (named) {
            const auto *first = static_cast<const BaseUserMessage *>(rest.first());
            rest.prepend(new SystemUserNameMessage(first->time(), first->senderId(), first->senderName()));
        }
        insertRow(at.row + 1, rest);
        // The block that kept its start is told last, wherever it is now.
        const Position kept = find(before);
        if (kept.row >= 0)
            signalRowChanged(kept.row);
    }
    m_newMessagesLine = new SystemNewMessagesMessage(record->time());
    // The row is looked up again because the signals of the split may have moved it.
    insertRow(find(id).row, {m_newMessagesLine});
    return newMessagesRow();
}

int ChatModel::newMessagesRow() const
{
    if (!m_newMessagesLine)
        return -1;
    // Searched for instead of stored, since rows inserted or removed above the line shift it.
    for (int row = 0; row < rowCount(); ++row) {
        if (m_rows[static_cast<size_t>(row)].contains(m_newMessagesLine))
            return row;
    }
    return -1;
}

// True means the loading row is in place and the caller has to get a page; loadMoreMessages or
// cancelLoading ends that state.
bool ChatModel::checkAndSetReadyToLoad()
{
    qCInfo(lcChatModel) << "bool ChatModel::checkAndSetReadyToLoad()" << m_loading;
    if (m_loading)
        return false;
    prepareToLoadHistory();
    return true;
}

// False means the message is used up: it was deleted or went to updateMessage, so the caller must
// not touch it again. Id 0 passes without being recorded, as many records share it.
bool ChatModel::takeNew(BaseMessage *message)
{
    const int id = message->id();
    if (id == 0)
        return true;
    if (m_heldIds.contains(id)) {
        if (!showsReadable(id) && !isSystem(message, BaseSystemMessage::Undecrypted)) {
            qCInfo(lcChatModel) << "message" << id << "can be read now";
            updateMessage(message);
            return false;
        }
        qCInfo(lcChatModel) << "message" << id << "is shown already";
        delete message;
        return false;
    }
    m_heldIds.insert(id);
    return true;
}

bool ChatModel::showsReadable(int id) const
{
    const Position at = find(id);
    return at.row >= 0
        && !isSystem(m_rows[static_cast<size_t>(at.row)][at.index], BaseSystemMessage::Undecrypted);
}

ChatModel::Position ChatModel::find(int id) const
{
    // Id 0 names the rows the model makes itself (dividers, names, loading).
    if (!contains(id))
        return {};
    // Goes back from the newest row, so a recent message is found in few steps; the contains test
    // spares the full walk for an id not held.
    for (int row = rowCount() - 1; row >= 0; --row) {
        const QVector<BaseMessage *> &messages = m_rows[static_cast<size_t>(row)];
        for (int i = messages.size() - 1; i >= 0; --i)
            if (messages[i]->id() == id)
                return {row, i};
    }
    return {};
}

BaseMessage *ChatModel::record(int id) const
{
    const Position at = find(id);
    return at.row < 0 ? nullptr : m_rows[static_cast<size_t>(at.row)].value(at.index);
}

void ChatModel::updateMessage(BaseMessage *message)
{
    if (!message)
        return;
    qCInfo(lcChatModel) << "void ChatModel::updateMessage(BaseMessage *)" << message->id();
    const Position at = find(message->id());
    if (at.row < 0) {
        delete message;
        return;
    }
    BaseMessage *&slot = m_rows[static_cast<size_t>(at.row)][at.index];
    // The held time is kept, so the record stays under its date divider. It is set before
    // applyBookkeeping because a call's length is worked out from it.
    message->setTime(slot->time());
    forget(slot);
    delete slot;
    slot = message;
    // forget took the call out of the chain, so the new record has to join it to get a reading.
    if (isSystem(message, BaseSystemMessage::Call))
        applyBookkeeping(message);
    signalRowChanged(at.row);
    refreshCallRows();
}

bool ChatModel::markNotAuthentic(int id)
{
    const Position at = find(id);
    if (at.row < 0)
        return false;
    const auto *text = dynamic_cast<const UserSimpleMessage *>(m_rows[static_cast<size_t>(at.row)][at.index]);
    if (!text)
        return false;
    if (text->isNotAuthentic())
        return true;
    qCInfo(lcChatModel) << "message" << id << "is not authentic";
    // The new record keeps everything but the text. updateMessage swaps it in and deletes the one
    // text points at, so text must not be read after that.
    auto *marked
        = new UserSimpleMessage(id, text->time(), text->isFavorites(), text->readState(), text->senderId(),
                                text->senderName(), MessageConverter::notAuthenticText(), text->avatar());
    marked->setNotAuthentic(true);
    updateMessage(marked);
    return true;
}

void ChatModel::markMessageAsRead(int id)
{
    qCInfo(lcChatModel) << "void ChatModel::markMessageAsRead(int)" << id;
    const Position at = find(id);
    if (at.row < 0)
        return;
    BaseMessage *message = m_rows[static_cast<size_t>(at.row)][at.index];
    if (message->kind() == BaseMessage::User)
        static_cast<BaseUserMessage *>(message)->setReadState(BaseUserMessage::Read);
    if (!index(at.row).isValid())
        qCCritical(lcChatModel) << "invalid" << at.row;
    signalRowChanged(at.row);
}

void ChatModel::deleteMessage(int id)
{
    // takeMessage gives null for an id not held, which delete accepts. It only queues changed call
    // rows, so they are signalled here.
    delete takeMessage(id);
    refreshCallRows();
}

// The caller owns the returned record and has to call refreshCallRows afterwards, as deleteMessage
// does.
BaseMessage *ChatModel::takeMessage(int id)
{
    const Position at = find(id);
    if (at.row < 0)
        return nullptr;
    const int l = at.row;
    QVector<BaseMessage *> &row = m_rows[static_cast<size_t>(l)];
    // Noted before the removal; while the row survives, only losing its last record can change the
    // newest time.
    const bool wasLast = at.index == row.size() - 1;
    BaseMessage *message = row.takeAt(at.index);
    forget(message);
    m_heldIds.remove(id);

    // A group block left with its name alone counts as empty: [name, 7] without 7 goes as a whole.
    const bool onlyName = row.size() == 1 && isSystem(row.first(), BaseSystemMessage::UserName);
    if (!row.isEmpty() && !onlyName) {
        signalRowChanged(l);
        if (wasLast)
            updateDateTimes();
        return message;
    }
    // Copied because row is no longer valid after removeRowRange, and a leftover name record still
    // has to be deleted.
    const QVector<BaseMessage *> gone = row;
    const bool dividerAbove = l > 0 && isSystem(messagesAt(l - 1).value(0), BaseSystemMessage::DateDivider);
    const bool lastRow = l == rowCount() - 1;
    const bool dividerBelow
        = !lastRow && isSystem(messagesAt(l + 1).value(0), BaseSystemMessage::DateDivider);
    // The divider goes too when its day has nothing left: the row was the last one, or another
    // divider follows. Both leave in one range.
    if (dividerAbove && (lastRow || dividerBelow)) {
        const QVector<BaseMessage *> divider = messagesAt(l - 1);
        removeRowRange(l - 1, l);
        qDeleteAll(divider);
    } else {
        removeRowRange(l, l);
    }
    qDeleteAll(gone);
    updateDateTimes();
    return message;
}

void ChatModel::applyBookkeeping(BaseMessage *message)
{
    if (message->kind() != BaseMessage::System)
        return;
    switch (static_cast<BaseSystemMessage *>(message)->systemType()) {
    case BaseSystemMessage::GkRequest:
        checkLastGkRequestMessage(static_cast<SystemGkRequestMessage *>(message));
        break;
    case BaseSystemMessage::GkSent:
        checkLastGkRequestMessage(static_cast<SystemGkSentMessage *>(message));
        break;
    case BaseSystemMessage::SubscribeRequest:
        checkLastSubscribeRequestMessage(static_cast<SystemSubscribeRequestMessage *>(message));
        break;
    case BaseSystemMessage::SubscribeAnswer:
        checkLastSubscribeRequestMessage(static_cast<SystemSubscribeAnswerMessage *>(message));
        break;
    case BaseSystemMessage::Call:
        // The neighbours' ids are only collected here, since the new record may not have its row
        // yet.
        m_callRowsChanged += m_calls.add(static_cast<SystemCallMessage *>(message));
        break;
    default:
        break;
    }
}

void ChatModel::checkLastGkRequestMessage(SystemGkRequestMessage *request)
{
    const int user = request->getUserId();
    // The newest request of a user stays active whichever comes first: of 5 and 9, 5 is
    // deactivated and 9 stored. A hand-over with id 12 then deactivates 9 as well.
    SystemGkRequestMessage *stored = m_keyRequests.value(user);
    if (!stored) {
        m_keyRequests.insert(user, request);
    } else if (stored->id() > request->id()) {
        deactivate(request);
    } else if (stored->id() < request->id()) {
        deactivate(stored);
        m_keyRequests.insert(user, request);
    }
    SystemGkRequestMessage *current = m_keyRequests.value(user);
    SystemGkSentMessage *handOver = m_keyHandOvers.value(user);
    if (current && handOver && handOver->id() > current->id())
        deactivate(current);
}

void ChatModel::checkLastGkRequestMessage(SystemGkSentMessage *handOver)
{
    const int user = handOver->getUserId();
    SystemGkSentMessage *stored = m_keyHandOvers.value(user);
    // An older page can bring an older hand-over, which must not replace the newest. Hand-over 4
    // leaves request 9 active.
    if (!stored || stored->id() < handOver->id())
        m_keyHandOvers.insert(user, handOver);
    SystemGkRequestMessage *request = m_keyRequests.value(user);
    if (request && request->id() < m_keyHandOvers.value(user)->id())
        deactivate(request);
}

void ChatModel::checkLastSubscribeRequestMessage(SystemSubscribeRequestMessage *request)
{
    if (m_lastSubscribeRequest && m_lastSubscribeRequest->id() < request->id())
        deactivate(m_lastSubscribeRequest);
    m_lastSubscribeRequest = request;
    // An answer with a higher id has already settled this request.
    if (m_lastSubscribeAnswer && m_lastSubscribeAnswer->id() > request->id())
        deactivate(request);
}

void ChatModel::checkLastSubscribeRequestMessage(SystemSubscribeAnswerMessage *answer)
{
    // Older answers can arrive later, so a lower id does not replace the one held.
    if (!m_lastSubscribeAnswer || m_lastSubscribeAnswer->id() < answer->id())
        m_lastSubscribeAnswer = answer;
}

void ChatModel::forget(BaseMessage *message)
{
    if (message->kind() != BaseMessage::System)
        return;
    switch (static_cast<BaseSystemMessage *>(message)->systemType()) {
    case BaseSystemMessage::GkRequest: {
        const int user = static_cast<SystemGkRequestMessage *>(message)->getUserId();
        // Compared by pointer, so an older record that goes leaves the entry of the same user's
        // newer one alone.
        if (m_keyRequests.value(user) == message)
            m_keyRequests.remove(user);
        break;
    }
    case BaseSystemMessage::GkSent: {
        const int user = static_cast<SystemGkSentMessage *>(message)->getUserId();
        if (m_keyHandOvers.value(user) == message)
            m_keyHandOvers.remove(user);
        break;
    }
    case BaseSystemMessage::SubscribeRequest:
        if (m_lastSubscribeRequest == message)
            m_lastSubscribeRequest = nullptr;
        break;
    case BaseSystemMessage::SubscribeAnswer:
        if (m_lastSubscribeAnswer == message)
            m_lastSubscribeAnswer = nullptr;
        break;
    case BaseSystemMessage::Call:
        m_callRowsChanged += m_calls.remove(static_cast<SystemCallMessage *>(message));
        break;
    default:
        break;
    }
}

void ChatModel::refreshCallRows()
{
    // The queue is emptied before the first signal, so a slot that changes more calls fills a
    // fresh list and not the one being walked. Rows are looked up one by one, as signals can move
    // them.
    const QVector<int> ids = std::exchange(m_callRowsChanged, {});
    for (const int id : ids) {
        const Position at = find(id);
        if (at.row >= 0)
            signalRowChanged(at.row);
    }
}

void ChatModel::updateDateTimes()
{
    // With null dates the next message gets a divider again.
    if (m_rows.empty()) {
        m_newestDate = QDateTime();
        m_oldestDate = QDateTime();
        return;
    }
    if (m_rows.size() == 1)
        return;
    const QVector<BaseMessage *> &last = m_rows.back();
    if (!last.isEmpty()) {
        m_newestDate = last.last()->time();
        Q_EMIT lastMessageTimeChanged(m_newestDate);
    }
    // Row 0 is the top divider, or the loading row with the divider at 1, so the oldest message is
    // read one row below; qMin keeps the index inside a shorter list.
    const int topRow = qMin(m_loading ? 2 : 1, rowCount() - 1);
    const QVector<BaseMessage *> &top = messagesAt(topRow);
    if (!top.isEmpty())
        m_oldestDate = top.first()->time();
}

void ChatModel::clear()
{
    qCInfo(lcChatModel) << "void ChatModel::clear()";
    // The reset brackets the deletion, so views drop their indexes and do not go on reading
    // deleted records.
    beginResetModel();
    clearAllData();
    endResetModel();
}

void ChatModel::clearAllData()
{
    qCInfo(lcChatModel) << "void ChatModel::clearAllData()";
    // No model signals are sent here, so the destructor can use this too and clear adds them. The
    // tracking pointers are reset along with the records they point at.
    for (const QVector<BaseMessage *> &row : m_rows)
        qDeleteAll(row);
    m_rows.clear();
    m_heldIds.clear();
    m_calls.clear();
    m_callRowsChanged.clear();
    m_newMessagesLine = nullptr;
    m_keyRequests.clear();
    m_keyHandOvers.clear();
    m_historyRow = 0;
    m_newestDate = QDateTime();
    m_oldestDate = QDateTime();
    m_allLoaded = false;
    m_loadingAllowed = true;
    m_loading = false;
    m_lastSubscribeRequest = nullptr;
    m_lastSubscribeAnswer = nullptr;
}

#include "moc_ChatModel.cpp"
