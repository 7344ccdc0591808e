/*
 * Runs a test server in the process, signs alice and bob in over real connections and shows
 * alice's conversation host on top of her client. start() must succeed before anything else is
 * used; openPane() then gives a dialog or a group chat behind one set of calls, so a test can run
 * the same steps on both. bobWrites() puts messages straight into the server's store and pushes
 * them, without going through bob's client. Texts are sealed with two fixed keys, which the rig
 * shares with alice's side. stop() takes everything down in the order the borrowed pointers
 * require.
 */
#pragma once

// Two real clients through our server, alice's conversations through the host
// wired to her server link as the messaging hub wires it (the part of the
// wiring these roads use): alice (1) and bob (2), the group chat 100 with both.

#include "ChatModel.h"
#include "ChatView.h"
#include "ChatWidget.h"
#include "FixtureEditor.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "Wnd_MsgHistory.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTest>

#include <memory>

struct HostE2eRig
{
    // The two keys reach alice differently: this one is on the server from the fixture, while
    // openPane() writes dialogKey() straight into her record of bob. They differ, so a text opened
    // with the wrong one cannot pass.
    static QByteArray chatKey() { return QByteArray(32, '\x5a'); }
    static QByteArray dialogKey() { return QByteArray(32, '\x33'); }

    static QJsonObject fixture()
    {
        using namespace TestSupport;
        // The shared organisation file is only the base; key pairs and version 1 of the chat key
        // are added in memory, so the file on disk stays as other tests expect it.
        return FixtureEditor(Organisation::readFixtureFile(
                                 QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
            .withKeyPair("alice", TestKeys::pair(0))
            .withKeyPair("bob", TestKeys::pair(1))
            .withChatKeys(100, {{1, chatKey()}})
            .fixture();
    }

    // The part of the hub's wiring these roads use.
    static void wire(WSClient *client, Wnd_MsgHistory *host)
    {
        // From here down to the key signals the client reports to the host; the sg... signals
        // carry the host's requests back to the client. The host is the receiver or sender in each
        // connection, so destroying it ends them all.
        QObject::connect(client, &WSClient::messageReceived, host, &Wnd_MsgHistory::messageReceived);
        QObject::connect(client, &WSClient::historyReceived, host, &Wnd_MsgHistory::historyReceived);
        QObject::connect(client, &WSClient::chat_message, host, &Wnd_MsgHistory::chatMessageReceived);
        QObject::connect(client, &WSClient::history_chat_recv, host, &Wnd_MsgHistory::chatHistoryReceived);
        QObject::connect(client, &WSClient::gk_sent, host, &Wnd_MsgHistory::sendGKMsg);
        QObject::connect(client, &WSClient::dialog_gk_request, host, &Wnd_MsgHistory::requestDialogGK);
        QObject::connect(client, &WSClient::chat_gk_sent, host, &Wnd_MsgHistory::sendChatGKmsg);
        QObject::connect(host, &Wnd_MsgHistory::sgGetHistory, client, &WSClient::loadHistory);
        QObject::connect(host, &Wnd_MsgHistory::sgNewMessage, client, &WSClient::sendMessage);
        QObject::connect(host, &Wnd_MsgHistory::sgMarkReaded, client, &WSClient::sendReaded);
        QObject::connect(host, &Wnd_MsgHistory::sgGetChatHistory, client, &WSClient::loadChatHistory);
        QObject::connect(host, &Wnd_MsgHistory::sgNewChatMessage, client, &WSClient::sendChatMessage);
        QObject::connect(host, &Wnd_MsgHistory::sgMarkReadedChat, client, &WSClient::sendReadedChat);
        // Answers to history requests made on the old connection will not come on the new one, so
        // the pending ones are dropped as soon as a connection opens.
        QObject::connect(client, &WSClient::connected, host, &Wnd_MsgHistory::forgetPendingHistory);
        QObject::connect(client, &WSClient::connectionError, host, &Wnd_MsgHistory::linkLost);
        // The link counts as restored when the contact list arrives, not at connected, which comes
        // earlier in the sign-in.
        QObject::connect(client, &WSClient::contactListReceived, host, &Wnd_MsgHistory::linkRestored);
        QObject::connect(client, &WSClient::unreadUpdated, host, &Wnd_MsgHistory::unreadUpdated);
    }

    // Hands out plain pointers into the signed-in client and passes no ownership, so that client
    // must outlive every host built from the result.
    static Wnd_MsgHistory::Services servicesOf(TestSupport::SignedInClient &rig)
    {
        Wnd_MsgHistory::Services services;
        services.contacts = rig.contacts.get();
        services.crypt = rig.crypt.get();
        services.dialog.crypt = rig.crypt.get();
        services.dialog.contacts = rig.contacts.get();
        services.dialog.parameters = rig.parameters.get();
        // Answers true even while the link is down, so the dialog pane does not learn of a lost
        // link from here but through linkLost.
        services.dialog.linkOpen = [] { return true; };
        services.chat.client = rig.client.get();
        services.chat.crypt = rig.crypt.get();
        services.chat.contacts = rig.contacts.get();
        services.chat.parameters = rig.parameters.get();
        ChatFilesWidget::Services files;
        files.client = rig.client.get();
        files.settings = rig.settings.get();
        files.download = {{rig.settings.get(), rig.parameters.get()}, rig.contacts.get(), rig.crypt.get()};
        services.dialog.files = files;
        services.chat.files = files;
        return services;
    }

    // UTF-8 text, AES-256 with PKCS7 padding, then base64: the form in which a message's "msg"
    // field travels. decrypted() undoes it with the same key.
    static QString sealed(const QString &text, const QByteArray &key)
    {
        return QString::fromLatin1(
            ZK_Crypt::encrypt(text.toUtf8(), key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
    }

    static QString decrypted(const QJsonObject &event, const QByteArray &key)
    {
        return QString::fromUtf8(
            ZK_Crypt::decrypt(QByteArray::fromBase64(event.value("msg").toString().toLatin1()), key));
    }

    // Both ends are included: numbered(3, 5) gives three texts, and from greater than to gives an
    // empty list.
    static QStringList numbered(int from, int to)
    {
        QStringList texts;
        for (int i = from; i <= to; ++i)
            texts << QStringLiteral("сообщение %1").arg(i);
        return texts;
    }

    // One open pane of alice's: the dialog with bob (whose key she has) or the chat 100.
    struct OpenPane
    {
        // At most one of the two is set. Both stay null when openPane() runs out of time, so check
        // widget() first: the other calls go to chat whenever dialog is null.
        UserMessageWidget *dialog = nullptr;
        ChatWidget *chat = nullptr;
        ChatModel *model() const { return dialog ? dialog->model() : chat->model(); }
        ChatView *view() const { return dialog ? dialog->view() : chat->view(); }
        // The editor of a group chat is looked up among the widget's children, so the result is
        // null if there is none.
        ZKTextEdit *editor() const { return dialog ? dialog->editor() : chat->findChild<ZKTextEdit *>(); }
        void send(const QString &text) const
        {
            if (dialog)
                dialog->sendMessage(text);
            else
                chat->sendMessage(text);
        }
        void sendTyped() const
        {
            if (dialog)
                dialog->sendMessageEnter();
            else
                chat->sendMessageEnter();
        }
        int pendingOwnTexts() const { return dialog ? dialog->pendingOwnTexts() : chat->pendingOwnTexts(); }
        QWidget *widget() const
        {
            // The casts give both branches one type, which the conditional operator needs for two
            // unrelated widget classes.
            return dialog ? static_cast<QWidget *>(dialog) : static_cast<QWidget *>(chat);
        }
    };

    // Members are destroyed in reverse order, which matches stop(): the host first, the server
    // last.
    std::unique_ptr<TestSupport::TestServer> server;
    std::unique_ptr<TestSupport::SignedInClient> alice;
    std::unique_ptr<TestSupport::SignedInClient> bob;
    std::unique_ptr<Wnd_MsgHistory> host;

    // The server, alice and bob signed in, alice's host wired to her link and shown.
    bool start(QString *error)
    {
        server = TestSupport::TestServer::started(fixture(), error);
        if (!server)
            return false;
        // The process-wide parameters are separate from the ones alice's client holds, so the user
        // id has to be set here as well.
        QuorvelSettings::Parameters::getInstance()->setId(1);
        alice = std::make_unique<TestSupport::SignedInClient>();
        bob = std::make_unique<TestSupport::SignedInClient>();
        // Bob does not try to sign in when alice has failed.
        if (!alice->signIn(*server, "alice", "alice-pass") || !bob->signIn(*server, "bob", "bob-pass")) {
            *error = QStringLiteral("not signed in");
            return false;
        }
        // The host needs alice's finished objects, and wiring needs the host. Frames that came
        // during sign-in are therefore not seen by it.
        host = std::make_unique<Wnd_MsgHistory>(servicesOf(*alice));
        wire(alice->client.get(), host.get());
        // As high as a pane with 270 px of history: how many rows fill the
        // view, and so which pages are asked for, is counted in it.
        host->resize(454, 394);
        host->show();
        return QTest::qWaitForWindowExposed(host.get());
    }

    void stop()
    {
        // The host goes first because it holds plain pointers into alice's objects; the server
        // goes last, after both clients.
        host.reset();
        bob.reset();
        alice.reset();
        server.reset();
        // Widgets released with deleteLater() are destroyed only when this event is handled.
        // Sending it now keeps them from living on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    OpenPane openPane(bool groupChat)
    {
        OpenPane pane;
        if (groupChat) {
            ZK_Chat *team = alice->contacts->findChatById(100);
            host->openChat(team, true);
            // The pane may appear only after some turns of the event loop, so its index is polled;
            // it stays -1 until then.
            if (QTest::qWaitFor([&] { return host->findChatIndex(team) >= 0; }, QuorvelTest::kEventWait))
                pane.chat = host->chatPane(host->findChatIndex(team));
        } else {
            ZK_User *bobRecord = alice->contacts->findUserById(2);
            // The key is set before the pane opens, so the first page of history can already be
            // read.
            bobRecord->setGroupKey(1, {QDateTime::currentDateTime(), true, dialogKey()});
            host->openChat(bobRecord, true);
            if (QTest::qWaitFor([&] { return host->findUserIndex(bobRecord) >= 0; }, QuorvelTest::kEventWait))
                pane.dialog = host->dialogPane(host->findUserIndex(bobRecord));
        }
        return pane;
    }

    // The conversation's record at alice's: bob's dialog or the chat 100.
    ZKBaseChat *conversation(bool groupChat) const
    {
        if (groupChat)
            return alice->contacts->findChatById(100);
        return alice->contacts->findUserById(2);
    }

    // bob's message as the server takes it: stored, and (live) delivered to whoever is online.
    // Returns the push, as alice gets it.
    QJsonObject bobWrites(bool groupChat, const QString &text, bool live = true)
    {
        using namespace TestSupport;
        // The message is stored before it is pushed, so a client that asks for history on the push
        // will find it. With live false nothing is pushed and alice can meet the message only in
        // history, as after an absence.
        QJsonObject push;
        if (groupChat) {
            const StoredMessage message
                = server->messages().addChatMessage(100, 2, sealed(text, chatKey()), 1);
            for (int member : {1, 2}) {
                if (!live)
                    break;
                // The frame is built anew for each recipient, since the store's item depends on
                // who is reading.
                QJsonObject event = MessageStore::item(message, member);
                event.insert("command", "chat_msg");
                server->deliver(member, event);
            }
            push = MessageStore::item(message, 1);
            push.insert("command", "chat_msg");
        } else {
            const StoredMessage message = server->messages().addDialogMessage(2, 1, QStringLiteral("msg"),
                                                                              sealed(text, dialogKey()), 1);
            for (int user : {1, 2}) {
                if (!live)
                    break;
                QJsonObject event = MessageStore::item(message, user);
                event.insert("command", "newmsg");
                server->deliver(user, event);
            }
            // Built for alice even when live is false, so a test can deliver the push later or a
            // second time.
            push = MessageStore::item(message, 1);
            push.insert("command", "newmsg");
        }
        return push;
    }

    // An empty string when alice has no session.
    QString aliceSession() const { return server->sessionsOf(1).value(0); }

    // The link drops and alice signs in again.
    bool aliceComesBack()
    {
        // The host must have noticed the loss before alice signs in again, otherwise the end of
        // the old link could mix with the new sign-in. The same client object is used, so the
        // wiring from start() still holds. A timeout returns false without signing in.
        server->dropConnection(aliceSession());
        return QTest::qWaitFor([this] { return host->isLinkLost(); }, QuorvelTest::kEventWait)
            && alice->signIn(*server, "alice", "alice-pass");
    }
};
