#pragma once

// Wires a group-chat pane to a server link the way the conversation host and
// the messaging hub do: the pane's requests to the link's request slots, and
// the link's events of the pane's chat to the pane (seen: as the host decides
// for the current page of an active window).

#include "ChatWidget.h"
#include "Json.h"
#include "WSClient.h"

#include <QJsonArray>
#include <QPointer>

namespace GroupPaneWiring {

inline bool isFor(const ChatWidget *pane, const QJsonObject *event)
{
    return pane && event
        && QuorvelCommon::Json::toInt(event->value(QLatin1String("chat_id"))) == pane->chatId();
}

inline void wire(ChatWidget *pane, WSClient *client, const bool *seen)
{
    QObject::connect(pane, &ChatWidget::newMessage, client, &WSClient::sendChatMessage);
    QObject::connect(pane, &ChatWidget::newFavoritesMessage, client, &WSClient::sendMessage);
    QObject::connect(pane, &ChatWidget::getHistory, client, &WSClient::loadChatHistory);
    QObject::connect(pane, &ChatWidget::sgRemoveMsg, client, &WSClient::removeChatMsgById);
    QObject::connect(pane, &ChatWidget::sgRequestGK, client, &WSClient::requestChatGK);
    QObject::connect(pane, &ChatWidget::sgSendGKToUser, client, &WSClient::sendChatGKToUser);
    QObject::connect(pane, &ChatWidget::sgRemoveChat, client, &WSClient::removeChat);
    QObject::connect(pane, &ChatWidget::sgMarkReaded, client, &WSClient::sendReadedChat);
    QObject::connect(pane, &ChatWidget::sgClearChat, client, &WSClient::clearChat);

    QObject::connect(client, &WSClient::chat_message, pane, [pane, seen](QJsonObject *event) {
        if (isFor(pane, event))
            pane->messageReceive(event, *seen, false);
    });
    QObject::connect(client, &WSClient::history_chat_recv, pane, [pane](QJsonObject *event) {
        if (isFor(pane, event))
            pane->loadMessages(event->value(QLatin1String("history")).toArray(), false);
    });
    QObject::connect(client, &WSClient::chat_gk_request, pane, [pane, seen](QJsonObject *event) {
        if (isFor(pane, event))
            pane->requestGK(event, *seen);
    });
    QObject::connect(client, &WSClient::chat_gk_sent, pane, [pane, seen](QJsonObject *event) {
        if (isFor(pane, event))
            pane->GKSent(event, *seen);
    });
    QObject::connect(client, &WSClient::remove_chat_msg_by_id, pane, [pane](QJsonObject *event) {
        if (isFor(pane, event))
            pane->removeMessage(QuorvelCommon::Json::toInt(event->value(QLatin1String("msg_id"))));
    });
    QObject::connect(client, &WSClient::chat_history_cleared, pane, [pane](QJsonObject *event) {
        if (isFor(pane, event))
            pane->clearHistory();
    });
}

} // namespace GroupPaneWiring
