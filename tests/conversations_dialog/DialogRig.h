/*
 * Prepares the data a test server starts with, signs clients in, and connects a UserMessageWidget
 * to a WSClient in both directions. Requests of the pane go straight to the client, while events
 * of the client pass a filter that drops those about another contact. Tests then look at either
 * end: sent() gives the frames that reached the server, and recordTexts() and findRecord() read
 * the pane's model. seal() and unseal() convert between readable text and the encrypted form
 * inside those frames.
 */
#pragma once

// What the dialog pane's tests share: the fixture of the local server, a
// second client with its own services, and the wiring of a pane to a server
// link as the conversation host and the messaging hub make it.

#include "../messages/RecordText.h"
#include "ChatModel.h"
#include "ContactList.h"
#include "FixtureEditor.h"
#include "Json.h"
#include "Parameters.h"
#include "Settings.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestServer.h"
#include "UserMessageWidget.h"
#include "WSClient.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace DialogRig {

// Entries of serverInfo are laid over the file's server_info one by one, so passing only BBB_URL
// replaces that entry and keeps the others. Afterwards alice holds test key pair 0 and bob pair 1;
// tests that open wrapped keys count on these indexes.
inline QJsonObject fixture(const QJsonObject &serverInfo = {})
{
    QJsonObject base = TestSupport::Organisation::readFixtureFile(
        QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json"));
    QJsonObject info = base.value("server_info").toObject();
    for (auto it = serverInfo.begin(); it != serverInfo.end(); ++it)
        info.insert(it.key(), it.value());
    // value() returned a copy, so the merged object has to be put back or the overrides are lost.
    base.insert("server_info", info);
    return TestSupport::FixtureEditor(base)
        .withKeyPair("alice", TestSupport::TestKeys::pair(0))
        .withKeyPair("bob", TestSupport::TestKeys::pair(1))
        .fixture();
}

// A client with services of its own (the process-wide ones are the pane's).
struct ClientRig : TestSupport::SignedInClient
{
    explicit ClientRig(const QString &name)
        : SignedInClient(QStringLiteral("quorvel-dialog-") + name)
    {
    }
};

// Works in two steps, since the login is sent only after the client has signalled auth. Each step
// has its own time limit, and false means that one of them ran out. On true the contact list has
// arrived, so contacts can be looked up.
inline bool signIn(WSClient *client, const TestSupport::TestServer &server, const QString &login,
                   const QString &password)
{
    QSignalSpy auth(client, &WSClient::auth);
    client->start(server.address());
    if (!auth.wait(QuorvelTest::kEventWait))
        return false;
    QSignalSpy ready(client, &WSClient::contactListReceived);
    client->sendLogin(login, password);
    return ready.wait(QuorvelTest::kEventWait);
}

// Runs a key request of the crypto service and waits for its answer.
inline bool await(const std::function<void(std::function<void()>)> &request)
{
    bool done = false;
    request([&done] { done = true; });
    // Runs the event loop until the callback has set the flag, and returns false on a timeout. An
    // answer given at once, inside request, counts as well, because the condition is tested before
    // waiting.
    return QTest::qWaitFor([&done] { return done; }, QuorvelTest::kEventWait);
}

// The text becomes UTF-8, then AES-256 with PKCS7 padding, then base64. unseal() takes the same
// steps backwards and needs the same key.
inline QString seal(const QString &text, const QByteArray &key)
{
    return QString::fromLatin1(
        ZK_Crypt::encrypt(text.toUtf8(), key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
}

inline QString unseal(const QString &base64, const QByteArray &key)
{
    return QString::fromUtf8(ZK_Crypt::decrypt(QByteArray::fromBase64(base64.toLatin1()), key));
}

// The frames of one command that reached the server, in order.
inline QList<QJsonObject> sent(const TestSupport::TestServer &server, const QString &command)
{
    QList<QJsonObject> result;
    for (const TestSupport::ReceivedFrame &frame : server.framesOf(command))
        result.append(frame.json);
    return result;
}

// The records of a history (not the rows the model makes itself), one line each.
inline QStringList recordTexts(const ChatModel *model)
{
    QStringList out;
    // One row can hold several records, so rows alone would not give the full history.
    for (int row = 0; row < model->rowCount(); ++row)
        for (const BaseMessage *record : model->messagesAt(row))
            if (record->id() != 0)
                out.append(recordText(record));
    return out;
}

// Returns the first match in row order, or null when no record has the id. Rows the model makes
// itself have id 0, so asking for 0 finds one of those and not a message.
inline const BaseMessage *findRecord(const ChatModel *model, int id)
{
    for (int row = 0; row < model->rowCount(); ++row)
        for (const BaseMessage *record : model->messagesAt(row))
            if (record->id() == id)
                return record;
    return nullptr;
}

// The pane on a server link as the host and the hub wire it. seen() is the
// host's rule of being seen (the dialog's tab current in an active window).
class Wiring : public QObject
{
public:
    // Without isSeen the pane counts as not seen. ownId is the user signed in on client; the
    // filters need it to tell which side of an event is the contact.
    Wiring(UserMessageWidget *pane, WSClient *client, int ownId, std::function<bool()> isSeen = {})
        : m_pane(pane)
        , m_ownId(ownId)
        , m_seen(std::move(isSeen))
    {
        // These connections run from pane to client without this object as context, so they last
        // until the pane or the client goes. The ones below have it as context and end with the
        // Wiring.
        connect(pane, &UserMessageWidget::newMessage, client, &WSClient::sendMessage);
        connect(pane, &UserMessageWidget::sgNewSDMessage, client, &WSClient::sendSDMessage);
        connect(pane, &UserMessageWidget::getHistory, client, &WSClient::loadHistory);
        connect(pane, &UserMessageWidget::sgMarkReaded, client, &WSClient::sendReaded);
        connect(pane, &UserMessageWidget::sgShowSDMessage, client, &WSClient::showSDMessage);
        connect(pane, &UserMessageWidget::sgRemoveMsg, client, &WSClient::removeDialogMessageById);
        connect(pane, &UserMessageWidget::sgRequestGK, client, &WSClient::requestDialogGK);
        connect(pane, &UserMessageWidget::sgSendGKToUser, client, &WSClient::sendDialogGKToUser);
        connect(pane, &UserMessageWidget::sgSubscribeAccept, client, &WSClient::userSubscribeAccept);
        connect(pane, &UserMessageWidget::sgSubscribeCancel, client, &WSClient::userSubscribeCancel);
        connect(pane, &UserMessageWidget::sgUserSubscribeRequest, client, &WSClient::userSubscribeRequest);
        connect(pane, &UserMessageWidget::sgContactDelete, client, &WSClient::contactDelete);
        connect(pane, &UserMessageWidget::sgDeleteHistory, client, &WSClient::deleteHistory);
        connect(pane, &UserMessageWidget::sgMoveUserToGroup, client, &WSClient::moveUserToGroup);

        // History answers name the dialog in user_id and not by from and to, so they are matched
        // here instead of in route().
        connect(client, &WSClient::historyReceived, this, [this](QJsonObject *json) {
            if (m_pane && intOf(*json, "user_id") == m_pane->peerId())
                m_pane->loadMessages(json->value("history").toArray(), false);
        });
        // The signals can share one loop because they have the same signature. Handlers given to
        // route() use m_pane without a test of their own, since route() checks it first. seen() is
        // asked when the event arrives, not when the pane is wired.
        for (auto signal : {&WSClient::messageReceived, &WSClient::messageSDReceived, &WSClient::call_accept,
                            &WSClient::call_reject, &WSClient::call_invite_id, &WSClient::call_invite,
                            &WSClient::missing_call}) {
            route(client, signal, [this](QJsonObject *json) { m_pane->messageReceive(json, seen(), false); });
        }
        route(client, &WSClient::showSDtext,
              [this](QJsonObject *json) { m_pane->showSDMessage(json, seen()); });
        route(client, &WSClient::messageSDStarted,
              [this](QJsonObject *json) { m_pane->showSDMessage(json, seen()); });
        route(client, &WSClient::dialog_gk_request,
              [this](QJsonObject *json) { m_pane->requestGK(json, seen()); });
        route(client, &WSClient::gk_sent, [this](QJsonObject *json) { m_pane->GKSent(json, seen()); });
        route(client, &WSClient::subscribe_accepted,
              [this](QJsonObject *json) { m_pane->subscribeAccepted(json, seen()); });
        route(client, &WSClient::subscribe_canceled,
              [this](QJsonObject *json) { m_pane->subscribeCanceled(json, seen()); });
        route(client, &WSClient::removeDialogMsgById,
              [this](QJsonObject *json) { m_pane->removeMessage(intOf(*json, "msg_id")); });
        // The contact and the message ids sit one level down, in payload, so route() would not
        // find them.
        connect(client, &WSClient::messagesRead, this, [this](QJsonObject *json) {
            const QJsonObject payload = json->value("payload").toObject();
            if (!m_pane || intOf(payload, "user_id") != m_pane->peerId())
                return;
            QVector<int> ids;
            for (const QJsonValue &id : payload.value("msg_ids").toArray())
                ids.append(QuorvelCommon::Json::toInt(id));
            m_pane->markMessagesAsRead(ids);
        });
        // Clears the pane only for a deletion made by the own user. With own id 1 and contact 2,
        // from 1 and user_id 2 clears it, while from 2 and user_id 1 leaves it as it is.
        connect(client, &WSClient::historyDeleted, this, [this](QJsonObject *json) {
            if (m_pane && intOf(*json, "from") == m_ownId && intOf(*json, "user_id") == m_pane->peerId())
                m_pane->clearHistory();
        });
    }

private:
    static int intOf(const QJsonObject &json, const char *key)
    {
        return QuorvelCommon::Json::toInt(json.value(QLatin1String(key)));
    }

    // The function is tested first because calling an empty std::function throws.
    bool seen() const { return m_seen && m_seen(); }

    // Hands a dialog event to the pane when it is about the pane's contact.
    template<class Handler>
    void route(WSClient *client, void (WSClient::*signal)(QJsonObject *), Handler handler)
    {
        connect(client, signal, this, [this, handler](QJsonObject *json) {
            const int from = intOf(*json, "from");
            // The contact is the side that is not the own user. With own id 1, both a message from
            // 1 to 2 and one from 2 to 1 give peer 2, so echoes of own messages reach the same
            // pane.
            const int peer = from == m_ownId ? intOf(*json, "to") : from;
            if (m_pane && peer == m_pane->peerId())
                handler(json);
        });
    }

    // Turns null when the pane is destroyed, so events that arrive later are dropped.
    QPointer<UserMessageWidget> m_pane;
    int m_ownId;
    std::function<bool()> m_seen;
};

} // namespace DialogRig
