// The group-chat pane through a lost server link: pages asked for on it are
// asked for again, what came meanwhile is merged in order, and own texts stay
// visible until the server confirms them (or go back to the editor).

#include "ChatWidget.h"

#include "ChatModel.h"
#include "ChatView.h"
#include "ConversationCatchUp.h"
#include "ConversationFiles.h"
#include "Json.h"
#include "JsonChatAdapter.h"
#include "SystemGkRequestMessage.h"
#include "SystemGkSentMessage.h"
#include "SystemUndecryptedMessage.h"
#include "ZKTextEdit.h"
#include "conversations_group_logging.h"

#include <stdexcept>

namespace {

int idOfItem(const QJsonObject &item)
{
    return QuorvelCommon::Json::toIdOrZero(item.value(QLatin1String("msg_id")));
}

} // namespace

void ChatWidget::askPage(ConversationSync::Page page, const QString &before)
{
    m_sync.asked(page);
    emit getHistory(m_chatId, before);
}

void ChatWidget::noteShown(const BaseMessage *record)
{
    if (record && record->id() > m_newestShownId)
        m_newestShownId = record->id();
}

bool ChatWidget::isShown(int id) const
{
    return id != 0 && (m_liveIds.contains(id) || m_model->showsReadable(id));
}

void ChatWidget::addLive(BaseMessage *record, const QJsonObject &event)
{
    if (!record)
        return;
    m_liveIds.insert(record->id());
    noteShown(record);
    if (QuorvelCommon::Json::toIdOrZero(event.value(QLatin1String("from"))) == m_myId) {
        if (const std::optional<int> local = m_sync.confirmOwnText(ConversationSync::sealedTextOf(event))) {
            m_model->replaceMessage(*local, record);
            return;
        }
    }
    m_view->addMessage(record);
}

void ChatWidget::linkLost()
{
    if (!m_sync.linkUp())
        return;
    qCInfo(lcChatWidget) << "the link of chat" << m_chatId << "is lost";
    // What was asked for on the lost link never comes: the loading row goes
    // and the page is asked for again once the link is back.
    if (ConversationCatchUp::loseLink(m_sync, *m_model, m_newestShownId))
        m_olderWanted = true;
    m_oldestRequestedId.clear();
    // An opening at a message shows what it has.
    m_opening->stop();
}

void ChatWidget::linkRestored()
{
    if (m_sync.linkUp())
        return;
    const bool refreshing = ConversationCatchUp::restoreLink(
        m_sync, m_olderWanted,
        [this] {
            if (m_adapter->getOldestMessageId().isEmpty())
                loadHistory();
            else
                onNeedMoreMessages();
        },
        [this](ConversationSync::HeldEvent &held) { messageReceive(&held.event, held.markRead, false); });
    if (refreshing) {
        qCInfo(lcChatWidget) << "chat" << m_chatId << "asks for what came after" << m_sync.mergeFrom();
        askPage(ConversationSync::Page::Newest, QString());
    }
    // A file announced on the lost link may never have reached the server.
    m_transfer->announceAgain();
}

BaseMessage *ChatWidget::convertOne(const QJsonObject &item)
{
    try {
        const QVector<BaseMessage *> records = m_adapter->getMessages(QJsonArray {item}, true);
        for (int i = 1; i < records.size(); ++i)
            delete records.at(i);
        return records.value(0);
    } catch (const std::exception &error) {
        qCInfo(lcChatWidget) << "message" << idOfItem(item) << "of chat" << m_chatId
                             << "not decrypted:" << error.what();
        return new SystemUndecryptedMessage(
            idOfItem(item), QuorvelCommon::Json::toDateTime(item.value(QLatin1String("receivedtime"))));
    }
}

void ChatWidget::mergeRefreshPage(const QJsonArray &items)
{
    QString before;
    if (!m_sync.takeRefreshPage(items, m_myId, &before)) {
        askPage(ConversationSync::Page::Newest, before);
        return;
    }
    // Own texts the server holds take the place of their rows.
    ConversationCatchUp::replaceConfirmed(
        m_sync, *m_model, [this](const QJsonObject &item) { return convertOne(item); },
        [this](BaseMessage *record) {
            m_liveIds.insert(record->id());
            noteShown(record);
        });
    // What came while the link was gone, oldest first, once.
    const QJsonArray missing = m_sync.takeMissing();
    for (int i = missing.size() - 1; i >= 0; --i) {
        const QJsonObject item = missing.at(i).toObject();
        if (isShown(idOfItem(item)))
            continue;
        BaseMessage *record = convertOne(item);
        if (!record)
            continue;
        m_liveIds.insert(record->id());
        noteShown(record);
        m_view->addMessage(record);
    }
    // Texts the server never stored go back to the editor: nothing vanishes.
    ConversationCatchUp::returnLostTexts(m_sync, *m_model, *m_editor, [this] {
        qCInfo(lcChatWidget) << "a text of chat" << m_chatId << "was not stored; back in the editor";
    });
    m_sync.finishRefresh();
    if (isVisible())
        markUnread();
    for (ConversationSync::HeldEvent &held : m_sync.takeHeld())
        messageReceive(&held.event, held.markRead, false);
}
