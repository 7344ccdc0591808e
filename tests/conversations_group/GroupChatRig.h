#pragma once

// One further client as a running program has it (own settings, parameters,
// contact store, crypto service and server link), and what the group-chat
// tests do with it.

#include "BaseMessage.h"
#include "ChatModel.h"
#include "ChatWidget.h"
#include "ContactList.h"
#include "Parameters.h"
#include "RecordText.h"
#include "Settings.h"
#include "SignedInClient.h"
#include "WSClient.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

struct GroupChatRig : TestSupport::SignedInClient
{
    explicit GroupChatRig(const QString &name)
        : SignedInClient(QStringLiteral("quorvel-group-") + name)
    {
    }

    ChatWidget::Services services() const
    {
        ChatWidget::Services s;
        s.client = client.get();
        s.crypt = crypt.get();
        s.contacts = contacts.get();
        s.parameters = parameters.get();
        s.files.client = client.get();
        s.files.settings = settings.get();
        return s;
    }
};

namespace GroupChatSteps {

// Connects to the server and signs in with "<login>-pass".
inline bool signIn(WSClient *client, const QString &serverAddress, const QString &login)
{
    QSignalSpy auth(client, &WSClient::auth);
    client->start(serverAddress);
    if (!auth.wait(QuorvelTest::kEventWait))
        return false;
    QSignalSpy ready(client, &WSClient::contactListReceived);
    client->sendLogin(login, login + QStringLiteral("-pass"));
    return ready.wait(QuorvelTest::kEventWait);
}

// Runs one "getChatKey" to its answer.
inline bool fetchChatKeys(ZK_Crypt *crypt, ZK_Chat *chat, QObject *context)
{
    bool done = false;
    crypt->getChatKey(
        chat, [&done] { done = true; }, context);
    return QTest::qWaitFor([&done] { return done; }, QuorvelTest::kEventWait);
}

// The history's records as text lines.
inline QStringList records(const ChatModel *model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        for (const BaseMessage *message : model->messagesAt(row))
            out << recordText(message);
    return out;
}

} // namespace GroupChatSteps
