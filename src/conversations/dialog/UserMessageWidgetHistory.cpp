// Receiving: history pages, live messages with one key retry, system events
// of the dialog, and the read marks sent for what the user has seen.

#include "UserMessageWidget.h"

#include "BaseMessage.h"
#include "BaseUserMessage.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContactList.h"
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

// Records whose id gets a read mark when a page brings them.
bool takesReadMark(const BaseMessage *record)
{
    if (record->kind() == BaseMessage::User)
        return true;
    if (record->kind() != BaseMessage::System)
        return false;
    return dynamic_cast<const SystemCallMessage *>(record)
        || dynamic_cast<const SystemContactDeleteMessage *>(record)
        || dynamic_cast<const SystemGkRequestMessage *>(record)
        || dynamic_cast<const SystemGkSentMessage *>(record)
        || dynamic_cast<const SystemSubscribeAnswerMessage *>(record)
        || dynamic_cast<const SystemSubscribeRequestMessage *>(record);
}

int messageIdOf(const QJsonObject &json)
{
    return QuorvelCommon::Json::toInt(json.value(QLatin1String("msg_id")));
}

} // namespace

void UserMessageWidget::loadHistory()
{
    qCInfo(lcUserWidget) << "void UserMessageWidget::loadHistory()";
    m_model->checkAndSetReadyToLoad();
    m_lastHistoryRequestId = m_adapter->getOldestMessageId();
    emit getHistory(m_peerId, m_lastHistoryRequestId);
}

void UserMessageWidget::tryToLoadMoreMessages()
{
    qCInfo(lcUserWidget) << "void UserMessageWidget::tryToLoadMoreMessages()";
    const QString oldest = m_adapter->getOldestMessageId();
    if (oldest == m_lastHistoryRequestId)
        return;
    if (m_model->checkAndSetReadyToLoad()) {
        m_lastHistoryRequestId = oldest;
        emit getHistory(m_peerId, oldest);
    }
}

void UserMessageWidget::loadMessages(const QJsonArray &history, bool isRetry)
{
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
    for (BaseMessage *record : qAsConst(records)) {
        if (takesReadMark(record))
            m_pendingReadIds.append(record->id());
        watchCountdown(record);
    }
    m_view->loadMoreMessages(records);
    markUnread();
}

void UserMessageWidget::messageReceive(QJsonObject *json, bool markreaded, bool isRetry)
{
    if (!json)
        return;
    const QString command = json->value(QLatin1String("command")).toString();
    if (command == QLatin1String("newmsg") || command == QLatin1String("newmsg_sd"))
        queueReadMark(messageIdOf(*json));
    if (markreaded)
        markUnread();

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
    if (record) {
        watchCountdown(record);
        m_view->addMessage(record);
    }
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
        return;
    }
    if (record)
        m_view->addMessage(record);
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
    queueReadMark(messageIdOf(*json));
    addConverted(json, "a key request");
}

void UserMessageWidget::GKSent(QJsonObject *json, bool markreaded)
{
    if (!json)
        return;
    if (markreaded)
        markUnread();
    queueReadMark(messageIdOf(*json));
    addConverted(json, "a key hand-over");
}

void UserMessageWidget::contactDeletedMsg(QJsonObject *json, bool markreaded)
{
    if (!json)
        return;
    queueReadMark(messageIdOf(*json));
    if (markreaded)
        markUnread();
    addConverted(json, "a contact deletion");
}

void UserMessageWidget::subscribeAccepted(QJsonObject *json, bool markreaded)
{
    if (markreaded)
        markUnread();
    if (json)
        addConverted(json, "an accepted subscription");
    liftAuthorizationLock();
}

void UserMessageWidget::subscribeCanceled(QJsonObject *json, bool markreaded)
{
    if (markreaded)
        markUnread();
    if (json)
        addConverted(json, "a declined subscription");
}

void UserMessageWidget::removeMessage(int id)
{
    m_model->deleteMessage(id);
}

void UserMessageWidget::markMessagesAsRead(const QVector<int> &ids)
{
    for (const int id : ids)
        m_model->markMessageAsRead(id);
}

void UserMessageWidget::clearHistory()
{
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

void UserMessageWidget::markUnread()
{
    while (!m_pendingReadIds.isEmpty()) {
        const QList<int> batch = m_pendingReadIds.mid(0, kReadMarkBatch);
        m_pendingReadIds.erase(m_pendingReadIds.begin(), m_pendingReadIds.begin() + batch.size());
        emit sgMarkReaded(m_peerId, batch);
    }
}
