// Receiving: history pages, live messages with one key retry, system events
// of the dialog, and the read marks sent for what the user has seen.

#include "UserMessageWidget.h"

#include "BaseMessage.h"
#include "BaseUserMessage.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContactList.h"
#include "ConversationCatchUp.h"
#include "ConversationFiles.h"
#include "HistoryLoadAround.h"
#include "HistoryOpening.h"
#include "HistoryReading.h"
#include "Json.h"
#include "JsonAdapter.h"
#include "RecordRelay.h"
#include "SystemCallMessage.h"
#include "SystemContactDeleteMessage.h"
#include "SystemGkRequestMessage.h"
#include "SystemGkSentMessage.h"
#include "SystemSubscribeAnswerMessage.h"
#include "SystemSubscribeRequestMessage.h"
#include "SystemUndecryptedMessage.h"
#include "ZKTextEdit.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "dialog_logging.h"

#include <stdexcept>

namespace {

// Records whose id gets a read mark once seen: the messages of the other
// side (own ones are nobody's unread), the events of the dialog, and a
// message that could not be decrypted, which counts like any other.
bool takesReadMark(const BaseMessage *record, int myId)
{
    if (record->kind() == BaseMessage::User)
        return static_cast<const BaseUserMessage *>(record)->senderId() != myId;
    if (record->kind() != BaseMessage::System)
        return false;
    return dynamic_cast<const SystemCallMessage *>(record)
        || dynamic_cast<const SystemContactDeleteMessage *>(record)
        || dynamic_cast<const SystemGkRequestMessage *>(record)
        || dynamic_cast<const SystemGkSentMessage *>(record)
        || dynamic_cast<const SystemSubscribeAnswerMessage *>(record)
        || dynamic_cast<const SystemSubscribeRequestMessage *>(record)
        || dynamic_cast<const SystemUndecryptedMessage *>(record);
}

int messageIdOf(const QJsonObject &json)
{
    return QuorvelCommon::Json::toIdOrZero(json.value(QLatin1String("msg_id")));
}

} // namespace

void UserMessageWidget::askPage(ConversationSync::Page page, const QString &before)
{
    m_sync.asked(page);
    emit getHistory(m_peerId, before);
}

void UserMessageWidget::loadHistory()
{
    qCInfo(lcUserWidget) << "void UserMessageWidget::loadHistory()";
    // Asked for once the link is back.
    if (!m_sync.linkUp()) {
        m_olderWanted = true;
        return;
    }
    m_olderWanted = false;
    // A dialog with unread messages opens at the first of them.
    if (m_adapter->getOldestMessageId().isEmpty() && m_user && !m_opening->isWalking()
        && !m_around->isSeeking())
        m_opening->atFirstUnread(m_user->unreadCount(), m_myId);
    m_model->checkAndSetReadyToLoad();
    m_lastHistoryRequestId = m_adapter->getOldestMessageId();
    askPage(ConversationSync::Page::Older, m_lastHistoryRequestId);
}

void UserMessageWidget::tryToLoadMoreMessages()
{
    qCInfo(lcUserWidget) << "void UserMessageWidget::tryToLoadMoreMessages()";
    if (!m_sync.linkUp()) {
        m_olderWanted = true;
        return;
    }
    const QString oldest = m_adapter->getOldestMessageId();
    // Nothing older to ask for, or asked for already.
    if (oldest == m_lastHistoryRequestId || !m_model->canLoad())
        return;
    if (m_model->checkAndSetReadyToLoad()) {
        m_olderWanted = false;
        m_lastHistoryRequestId = oldest;
        askPage(ConversationSync::Page::Older, oldest);
    }
}

void UserMessageWidget::linkLost()
{
    if (!m_sync.linkUp())
        return;
    qCInfo(lcUserWidget) << "the link of dialog" << m_peerId << "is lost";
    // What was asked for on the lost link never comes: the loading row goes
    // and the page is asked for again once the link is back.
    if (ConversationCatchUp::loseLink(m_sync, *m_model, m_newestShownId))
        m_olderWanted = true;
    m_lastHistoryRequestId.clear();
    // An opening at a message shows what it has.
    m_opening->stop();
}

void UserMessageWidget::linkRestored()
{
    if (m_sync.linkUp())
        return;
    const bool refreshing = ConversationCatchUp::restoreLink(
        m_sync, m_olderWanted,
        [this] {
            if (m_adapter->getOldestMessageId().isEmpty())
                loadHistory();
            else
                tryToLoadMoreMessages();
        },
        [this](ConversationSync::HeldEvent &held) { messageReceive(&held.event, held.markRead, false); });
    if (refreshing) {
        qCInfo(lcUserWidget) << "dialog" << m_peerId << "asks for what came after" << m_sync.mergeFrom();
        askPage(ConversationSync::Page::Newest, QString());
    }
    // A file announced on the lost link may never have reached the server.
    m_transfer->announceAgain();
}

void UserMessageWidget::noteShown(const BaseMessage *record)
{
    if (record && record->id() > m_newestShownId)
        m_newestShownId = record->id();
}

void UserMessageWidget::loadMessages(const QJsonArray &history, bool isRetry)
{
    // A retry is always of an older page: a refresh converts item by item.
    const ConversationSync::Page page = isRetry ? ConversationSync::Page::Older : m_sync.answered();
    applyPage(history, page, isRetry);
}

void UserMessageWidget::applyPage(const QJsonArray &history, ConversationSync::Page page, bool isRetry)
{
    if (page == ConversationSync::Page::Newest) {
        mergeRefreshPage(history);
        return;
    }
    m_model->prepareToLoadHistory();
    QVector<BaseMessage *> records;
    try {
        records = m_adapter->getMessages(history, false);
    } catch (const std::exception &error) {
        if (!isRetry && m_user) {
            qCWarning(lcUserWidget) << "a history page of dialog" << m_peerId << "failed:" << error.what()
                                    << "- asking for the keys";
            QPointer<UserMessageWidget> guard(this);
            m_crypt->getGroupKey(
                m_user,
                [guard, history] {
                    if (guard && guard->m_user)
                        guard->loadMessages(history, true);
                },
                this);
            return;
        }
        qCWarning(lcUserWidget) << "a history page of dialog" << m_peerId << "failed again:" << error.what();
    }
    // An own text the page brings before its echo takes the place of its row.
    records = ConversationCatchUp::settleOwnTexts(m_sync, *m_model, history, m_myId, records,
                                                  [this](BaseMessage *record) {
                                                      m_liveIds.insert(record->id());
                                                      watchCountdown(record);
                                                      noteShown(record);
                                                  });
    // A message that came live while its page was on the way is shown once.
    // What the page brings is read once the reader has seen it.
    QVector<BaseMessage *> fresh;
    for (BaseMessage *record : qAsConst(records)) {
        if (isShown(record->id())) {
            delete record;
            continue;
        }
        watchCountdown(record);
        noteShown(record);
        fresh.append(record);
    }
    const QString oldest = m_adapter->getOldestMessageId();
    if (fresh.isEmpty() && !records.isEmpty() && oldest != m_lastHistoryRequestId && m_sync.linkUp()) {
        // The whole page is on screen already: the next older one, not the end.
        m_lastHistoryRequestId = oldest;
        askPage(ConversationSync::Page::Older, oldest);
        return;
    }
    m_view->loadMoreMessages(fresh);
    // Opening at the first unread message or at a found one: older pages until it is held.
    const bool openingWantsMore = m_opening->pageApplied(history);
    m_around->pageApplied();
    if (openingWantsMore && !m_model->isLoading())
        tryToLoadMoreMessages();
}

void UserMessageWidget::mergeRefreshPage(const QJsonArray &history)
{
    QString before;
    if (!m_sync.takeRefreshPage(history, m_myId, &before)) {
        askPage(ConversationSync::Page::Newest, before);
        return;
    }
    const auto convert = [this](const QJsonObject &item) -> BaseMessage * {
        try {
            const QVector<BaseMessage *> records = m_adapter->getMessages(QJsonArray {item}, true);
            for (int i = 1; i < records.size(); ++i)
                delete records.at(i);
            return records.value(0);
        } catch (const std::exception &error) {
            qCWarning(lcUserWidget) << "message" << messageIdOf(item) << "of dialog" << m_peerId
                                    << "does not decrypt:" << error.what();
            return new SystemUndecryptedMessage(
                messageIdOf(item),
                QuorvelCommon::Json::toDateTime(item.value(QLatin1String("receivedtime"))));
        }
    };
    // Own texts the server holds take the place of their rows.
    ConversationCatchUp::replaceConfirmed(m_sync, *m_model, convert, [this](BaseMessage *record) {
        m_liveIds.insert(record->id());
        noteShown(record);
    });
    // What came while the link was gone, oldest first, once.
    const QJsonArray missing = m_sync.takeMissing();
    for (int i = missing.size() - 1; i >= 0; --i) {
        const QJsonObject item = missing.at(i).toObject();
        if (isShown(messageIdOf(item)))
            continue;
        BaseMessage *record = convert(item);
        if (!record)
            continue;
        noteShown(record);
        addLive(record);
    }
    // Texts the server never stored go back to the editor: nothing vanishes.
    ConversationCatchUp::returnLostTexts(m_sync, *m_model, *m_editor, [this] {
        qCInfo(lcUserWidget) << "a text of dialog" << m_peerId << "was not stored; back in the editor";
    });
    m_sync.finishRefresh();
    if (isVisible())
        markUnread();
    for (ConversationSync::HeldEvent &held : m_sync.takeHeld())
        messageReceive(&held.event, held.markRead, false);
}

void UserMessageWidget::addOwnRow(const QString &sealed, const QString &plain)
{
    m_view->addMessage(m_adapter->ownText(m_sync.addOwnText(sealed, plain, m_newestShownId), plain));
}

void UserMessageWidget::messageReceive(QJsonObject *json, bool markreaded, bool isRetry)
{
    if (!json)
        return;
    // Until the refresh after a lost link has brought what came meanwhile,
    // live messages wait behind it, so that the order stays (the server
    // sends what it held for the session before the link counts as back).
    if (!isRetry && (m_sync.refreshing() || !m_sync.linkUp())) {
        m_sync.hold(*json, markreaded);
        return;
    }
    const int id = messageIdOf(*json);
    if (isShown(id))
        return;
    const bool fromPeer = QuorvelCommon::Json::toIdOrZero(json->value(QLatin1String("from"))) != m_myId;
    // Its row is read once seen (a text that cannot be read too, as its
    // row says, and a call the user missed).
    if (markreaded)
        markUnread();
    if (ConversationCatchUp::comesWithOlderPage(*m_model, m_adapter->getOldestMessageId(), id)) {
        qCInfo(lcUserWidget) << "message" << id << "of dialog" << m_peerId
                             << "is older than the pages shown; a page brings it";
        return;
    }

    BaseMessage *record = nullptr;
    try {
        record = m_adapter->getMessage(json);
    } catch (const std::exception &error) {
        if (!isRetry && m_user) {
            qCInfo(lcUserWidget) << "message" << messageIdOf(*json) << "of dialog" << m_peerId
                                 << "does not decrypt, asking for the keys";
            const QJsonObject copy = *json;
            QPointer<UserMessageWidget> guard(this);
            m_crypt->getGroupKey(
                m_user,
                [guard, copy, markreaded] {
                    if (!guard || !guard->m_user)
                        return;
                    QJsonObject again = copy;
                    guard->messageReceive(&again, markreaded, true);
                },
                this);
            return;
        }
        qCWarning(lcUserWidget) << "message" << messageIdOf(*json) << "of dialog" << m_peerId
                                << "does not decrypt after the key retry:" << error.what();
        // The user sees that something came, not nothing.
        record = new SystemUndecryptedMessage(
            messageIdOf(*json), QuorvelCommon::Json::toDateTime(json->value(QLatin1String("receivedtime"))));
    }
    // The echo of an own text takes the place of its row.
    if (record && !fromPeer) {
        if (const std::optional<int> local = m_sync.confirmOwnText(ConversationSync::sealedTextOf(*json))) {
            m_liveIds.insert(record->id());
            watchCountdown(record);
            noteShown(record);
            m_model->replaceMessage(*local, record);
            return;
        }
    }
    addLive(record);
}

bool UserMessageWidget::isShown(int id) const
{
    return id != 0 && (m_liveIds.contains(id) || m_model->showsReadable(id));
}

void UserMessageWidget::addLive(BaseMessage *record)
{
    if (!record)
        return;
    m_liveIds.insert(record->id());
    watchCountdown(record);
    noteShown(record);
    m_view->addMessage(record);
}

void UserMessageWidget::watchCountdown(BaseMessage *record)
{
    if (!record || record->kind() != BaseMessage::User
        || static_cast<BaseUserMessage *>(record)->userType() != BaseUserMessage::Sd || !record->relay())
        return;
    // A self-destructing text whose time is up goes from the server too; the
    // relay goes with the record, and the connection with it.
    connect(record->relay(), &RecordRelay::requestInModelDestruction, this,
            [this](int id) { emit sgRemoveMsg(m_peerId, id); });
}

void UserMessageWidget::addConverted(QJsonObject *json, const char *what)
{
    BaseMessage *record = nullptr;
    try {
        record = m_adapter->getMessage(json);
    } catch (const std::exception &error) {
        qCWarning(lcUserWidget) << what << "of dialog" << m_peerId << "dropped:" << error.what();
    }
    // Without a row it is never seen: read as it comes, or it would stay unread.
    if (!record) {
        queuePeerReadMark(json);
        return;
    }
    addLive(record);
}

void UserMessageWidget::showSDMessage(QJsonObject *json, bool markreaded)
{
    if (!json)
        return;
    BaseMessage *record = nullptr;
    try {
        record = m_adapter->getMessage(json);
    } catch (const std::exception &error) {
        qCWarning(lcUserWidget) << "a revealed message of dialog" << m_peerId << "dropped:" << error.what();
    }
    if (record) {
        const int id = record->id();
        watchCountdown(record);
        m_view->updateMessage(record);
        queueReadMark(id);
    }
    if (markreaded)
        markUnread();
}

void UserMessageWidget::requestGK(QJsonObject *json, bool markreaded)
{
    if (!json)
        return;
    if (markreaded)
        markUnread();
    addConverted(json, "a key request");
}

void UserMessageWidget::GKSent(QJsonObject *json, bool markreaded)
{
    if (!json)
        return;
    if (markreaded)
        markUnread();
    addConverted(json, "a key hand-over");
}

void UserMessageWidget::contactDeletedMsg(QJsonObject *json, bool markreaded)
{
    if (!json)
        return;
    if (markreaded)
        markUnread();
    addConverted(json, "a contact deletion");
}

void UserMessageWidget::subscribeRequest(QJsonObject *json, bool markreaded)
{
    if (!json)
        return;
    if (markreaded)
        markUnread();
    if (QuorvelCommon::Json::toIdOrZero(json->value(QLatin1String("from"))) == m_myId)
        m_subscriptionNotice->hide();
    addConverted(json, "a subscription request");
}

void UserMessageWidget::subscribeAccepted(QJsonObject *json, bool markreaded)
{
    m_subscriptionNotice->hide();
    if (markreaded)
        markUnread();
    if (json)
        addConverted(json, "an accepted subscription");
    liftAuthorizationLock();
}

void UserMessageWidget::subscribeCanceled(QJsonObject *json, bool markreaded)
{
    m_subscriptionNotice->hide();
    if (markreaded)
        markUnread();
    if (json)
        addConverted(json, "a declined subscription");
}

void UserMessageWidget::removeMessage(int id)
{
    m_model->deleteMessage(id);
}

void UserMessageWidget::callUnreachable()
{
    // The newest call row: a call rings alone, and the server answers the
    // invitation right after numbering it.
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        const QVector<BaseMessage *> &records = m_model->messagesAt(row);
        for (int index = records.size() - 1; index >= 0; --index) {
            const auto *call = dynamic_cast<const SystemCallMessage *>(records.at(index));
            if (!call)
                continue;
            if (call->getCallMessageType() != SystemCallMessage::Invite || !call->isMine()
                || call->isUnreachable())
                return;
            auto *unreachable
                = new SystemCallMessage(SystemCallMessage::Invite, call->id(), call->time(), true);
            unreachable->setUnreachable();
            m_view->updateMessage(unreachable);
            return;
        }
    }
}

void UserMessageWidget::markMessagesAsRead(const QVector<int> &ids)
{
    for (const int id : ids)
        m_model->markMessageAsRead(id);
}

void UserMessageWidget::clearHistory()
{
    m_opening->stop();
    // The first page is asked for anew: an older page asked for before is
    // no reason to ask for another first page.
    m_lastHistoryRequestId.clear();
    m_liveIds.clear();
    m_sync.clear();
    m_newestShownId = 0;
    m_adapter->clear();
    m_model->clear();
}

void UserMessageWidget::resetView()
{
    m_view->returnVirginity();
}

void UserMessageWidget::queueReadMark(int id)
{
    if (id != 0)
        m_pendingReadIds.append(id);
}

void UserMessageWidget::queuePeerReadMark(const QJsonObject *json)
{
    if (json && QuorvelCommon::Json::toIdOrZero(json->value(QLatin1String("from"))) != m_myId)
        queueReadMark(messageIdOf(*json));
}

void UserMessageWidget::markUnread()
{
    // What is in sight now is seen (its marks join the queue), then the queue leaves.
    m_view->reading()->check();
    sendReadMarks(m_pendingReadIds);
}

void UserMessageWidget::onRecordsSeen(const QVector<BaseMessage *> &records)
{
    for (const BaseMessage *record : records) {
        if (takesReadMark(record, m_myId))
            queueReadMark(record->id());
    }
    sendReadMarks(m_pendingReadIds);
}

void UserMessageWidget::sendReadMarks(QList<int> &ids)
{
    while (!ids.isEmpty()) {
        const QList<int> batch = ids.mid(0, kReadMarkBatch);
        ids.erase(ids.begin(), ids.begin() + batch.size());
        emit sgMarkReaded(m_peerId, batch);
    }
}
