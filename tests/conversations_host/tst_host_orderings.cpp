// alice's open conversations (host and panes wired to her link as the hub
// wires them) against a server that hands messages out in the orders a real
// one may take: calls whose rows the server counts as unread, a push that
// comes twice or after its page, a history page before the echo of her own
// text, an answer for older messages that carries newer ones, and a long
// outage with the echo of her last text lost. Each road once in a dialog and
// once in the group chat where it exists there.
//
// QUORVEL_SCREENSHOT_DIR, when set, receives a picture of the host at the
// end of the roads a person would look at.

#include "ConversationCommands.h"
#include "HostE2eRig.h"
#include "ModelTexts.h"
#include "UserSimpleMessage.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

using namespace TestSupport;

namespace {

// How a call of alice's to bob ends: declined by bob, or accepted by him and ended by her.
enum class CallEnd { Declined, AcceptedThenEnded };

// How one message of bob's reaches alice a second time.
enum class Again { PushedTwice, PushedAfterItsPage };

// The ids of the numbered records of a model, top to bottom.
QList<int> idsOf(const ChatModel *model)
{
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const BaseMessage *message : model->messagesAt(row)) {
            if (message->id() > 0)
                ids << message->id();
        }
    }
    return ids;
}

bool rising(const QList<int> &ids)
{
    for (int i = 1; i < ids.size(); ++i) {
        if (ids.at(i - 1) >= ids.at(i))
            return false;
    }
    return true;
}

// The state of alice's own text of that wording; nothing when it is not shown.
std::optional<BaseUserMessage::ReadState> ownState(const ChatModel *model, const QString &text)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const BaseMessage *message : model->messagesAt(row)) {
            const auto *own = dynamic_cast<const UserSimpleMessage *>(message);
            if (own && own->text() == text)
                return own->readState();
        }
    }
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(CallEnd)
Q_DECLARE_METATYPE(Again)

class TestHostOrderings : public QObject
{
    Q_OBJECT

private:
    HostE2eRig m_rig;

    void look(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        m_rig.host->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // A text of bob's, stored and handed out as his client's would be.
    void bobSends(bool groupChat, const QString &text)
    {
        ConversationCommands &conversations = m_rig.server->conversations();
        if (groupChat)
            conversations.chatText(100, 2, HostE2eRig::sealed(text, HostE2eRig::chatKey()), 1);
        else
            conversations.dialogText(2, 1, HostE2eRig::sealed(text, HostE2eRig::dialogKey()), 1);
    }

    static bool shows(const ChatModel *model, const QString &text)
    {
        return plainTextsOf(model).contains(text);
    }

    // alice calls bob and the call ends as asked; true once her client has
    // had the row of its end.
    bool aliceCallsBob(CallEnd end)
    {
        SignedInClient &alice = *m_rig.alice;
        SignedInClient &bob = *m_rig.bob;
        Wnd_MsgHistory *host = m_rig.host.get();
        connect(alice.client.get(), &WSClient::call_invite_id, host, &Wnd_MsgHistory::messageReceived,
                Qt::UniqueConnection);
        connect(alice.client.get(), &WSClient::call_accept, host, &Wnd_MsgHistory::messageReceived,
                Qt::UniqueConnection);
        connect(alice.client.get(), &WSClient::call_reject, host, &Wnd_MsgHistory::messageReceived,
                Qt::UniqueConnection);
        QSignalSpy accepted(alice.client.get(), &WSClient::call_accept);
        QSignalSpy ended(alice.client.get(), &WSClient::call_reject);
        QString inviteId;
        const QMetaObject::Connection invited
            = connect(bob.client.get(), &WSClient::call_invite, this,
                      [&inviteId](QJsonObject *m) { inviteId = m->value("invite_id").toString(); });
        alice.client->sendServerMessage("callInvite", {{"to", 2}});
        const bool rang = QTest::qWaitFor([&] { return !inviteId.isEmpty(); }, QuorvelTest::kEventWait);
        disconnect(invited);
        if (!rang)
            return false;
        if (end == CallEnd::AcceptedThenEnded) {
            bob.client->sendServerMessage("callAccept", {{"request", inviteId}});
            if (!QTest::qWaitFor([&] { return !accepted.isEmpty(); }, QuorvelTest::kEventWait))
                return false;
            alice.client->sendServerMessage("callReject", {{"request", inviteId}});
        } else {
            bob.client->sendServerMessage("callReject", {{"request", inviteId}});
        }
        return QTest::qWaitFor([&] { return !ended.isEmpty(); }, QuorvelTest::kEventWait);
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }
    void init()
    {
        QString error;
        QVERIFY2(m_rig.start(&error), qPrintable(error));
    }
    void cleanup()
    {
        QApplication::setActiveWindow(nullptr);
        m_rig.stop();
    }

    // The rows of a call alice made (bob's answer, the end) are counted as
    // unread by the server and were never marked read: when she came back
    // to the window, the message she then saw was marked read, but the
    // badge kept the call's rows. Once she sees the message, it clears.
    void badgeClearsOnceSeen_data()
    {
        QTest::addColumn<CallEnd>("end");
        QTest::newRow("call declined by bob") << CallEnd::Declined;
        QTest::newRow("call accepted, then ended") << CallEnd::AcceptedThenEnded;
    }

    void badgeClearsOnceSeen()
    {
        QFETCH(CallEnd, end);
        SignedInClient &alice = *m_rig.alice;
        Wnd_MsgHistory &host = *m_rig.host;
        QApplication::setActiveWindow(&host);
        const HostE2eRig::OpenPane pane = m_rig.openPane(false);
        QVERIFY(pane.dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        ZK_User *bobRecord = alice.contacts->findUserById(2);

        // alice calls bob from the open dialog; the rows come while she looks at it.
        QVERIFY(aliceCallsBob(end));
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(pane.model()).size(), end == CallEnd::Declined ? 2 : 3,
                                  QuorvelTest::kEventWait);

        // bob writes while her window is not active: counted.
        QApplication::setActiveWindow(nullptr);
        bobSends(false, QStringLiteral("перезвоню позже"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(pane.model(), QStringLiteral("перезвоню позже")),
                                 QuorvelTest::kEventWait);
        QCOMPARE(bobRecord->unreadCount(), 1);

        // She comes back to the window: what she sees is read, the badge clears.
        QApplication::setActiveWindow(&host);
        host.activeChatSection();
        QTRY_COMPARE_WITH_TIMEOUT(bobRecord->unreadCount(), 0, QuorvelTest::kEventWait);
        look(QStringLiteral("badge-cleared-dialog"));
        // And stays clear when she signs in again.
        QVERIFY(m_rig.aliceComesBack());
        QCOMPARE(m_rig.server->messages().unreadDialog(1, 2), 0);
        QCOMPARE(bobRecord->unreadCount(), 0);
    }

    // The rows of a call alice made stayed unread on the server when her
    // dialog with bob was closed: after her next sign-in it showed them as
    // unread messages (4 after two calls). They never count, open or closed.
    void callRowsNeverCount_data()
    {
        QTest::addColumn<CallEnd>("end");
        QTest::addColumn<bool>("dialogOpen");
        QTest::newRow("declined, dialog closed") << CallEnd::Declined << false;
        QTest::newRow("accepted, then ended, dialog closed") << CallEnd::AcceptedThenEnded << false;
        QTest::newRow("accepted, then ended, dialog open") << CallEnd::AcceptedThenEnded << true;
    }

    void callRowsNeverCount()
    {
        QFETCH(CallEnd, end);
        QFETCH(bool, dialogOpen);
        if (dialogOpen) {
            const HostE2eRig::OpenPane pane = m_rig.openPane(false);
            QVERIFY(pane.dialog);
            QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        }
        QVERIFY(aliceCallsBob(end));
        QVERIFY(aliceCallsBob(CallEnd::Declined));
        ZK_User *bobRecord = m_rig.alice->contacts->findUserById(2);
        QCOMPARE(bobRecord->unreadCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.server->messages().unreadDialog(1, 2), 0, QuorvelTest::kEventWait);
        QVERIFY(m_rig.aliceComesBack());
        QCOMPARE(bobRecord->unreadCount(), 0);
    }

    // A read mark that left just before the link went was never sent
    // again: after her next sign-in the badge stayed, at her client and at
    // the server. Every mark not confirmed goes again once the link is back.
    void readMarkLostWithTheLinkGoesAgain_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::newRow("dialog") << false;
        QTest::newRow("group chat") << true;
    }

    void readMarkLostWithTheLinkGoesAgain()
    {
        QFETCH(bool, groupChat);
        Wnd_MsgHistory &host = *m_rig.host;
        ZKBaseChat *record = m_rig.conversation(groupChat);
        const auto unreadAtServer = [&] {
            return groupChat ? m_rig.server->messages().unreadChat(1, 100)
                             : m_rig.server->messages().unreadDialog(1, 2);
        };
        QApplication::setActiveWindow(nullptr);
        const HostE2eRig::OpenPane pane = m_rig.openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        bobSends(groupChat, QStringLiteral("прочти меня"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(pane.model(), QStringLiteral("прочти меня")), QuorvelTest::kEventWait);
        QCOMPARE(record->unreadCount(), 1);

        // She looks; her mark leaves and the link goes with it, unanswered.
        const QString command = groupChat ? QStringLiteral("sendReadedChat") : QStringLiteral("sendReaded");
        const QString session = m_rig.aliceSession();
        bool cut = false;
        const QMetaObject::Connection trap
            = connect(m_rig.server.get(), &TestServer::frameReceived, this, [&](const ReceivedFrame &frame) {
                  if (!cut && frame.command == command && frame.sessionId == session) {
                      cut = true;
                      m_rig.server->dropConnection(session);
                  }
              });
        QApplication::setActiveWindow(&host);
        host.activeChatSection();
        QTRY_VERIFY_WITH_TIMEOUT(host.isLinkLost(), QuorvelTest::kEventWait);
        disconnect(trap);
        QVERIFY(cut);
        QCOMPARE(unreadAtServer(), 1);

        QVERIFY(m_rig.alice->signIn(*m_rig.server, "alice", "alice-pass"));
        QTRY_COMPARE_WITH_TIMEOUT(unreadAtServer(), 0, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(record->unreadCount(), 0, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(host.readMarks().unconfirmedCount(), 0, QuorvelTest::kEventWait);
    }

    // A read mark the server dropped while it took the next one was never
    // sent again: the next one's answer (a count above 0) confirmed the
    // dropped one, and the badge stayed, at her client and at the server.
    // Only what the answer shows confirms; the rest goes again.
    void droppedMarkGoesAgain_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::newRow("dialog") << false;
        QTest::newRow("group chat") << true;
    }

    void droppedMarkGoesAgain()
    {
        QFETCH(bool, groupChat);
        Wnd_MsgHistory &host = *m_rig.host;
        ZKBaseChat *record = m_rig.conversation(groupChat);
        const auto unreadAtServer = [&] {
            return groupChat ? m_rig.server->messages().unreadChat(1, 100)
                             : m_rig.server->messages().unreadDialog(1, 2);
        };
        const QString command = groupChat ? QStringLiteral("sendReadedChat") : QStringLiteral("sendReaded");
        QApplication::setActiveWindow(nullptr);
        const HostE2eRig::OpenPane pane = m_rig.openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        m_rig.server->clearFrames();

        // Her first mark is dropped by the server.
        m_rig.server->script(command, CommandScript::ignore(1));
        bobSends(groupChat, QStringLiteral("первое"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(pane.model(), QStringLiteral("первое")), QuorvelTest::kEventWait);
        QApplication::setActiveWindow(&host);
        host.activeChatSection();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.server->framesOf(command).size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(unreadAtServer(), 1);

        // The next is taken; its answer counts the first as unread still.
        QApplication::setActiveWindow(nullptr);
        bobSends(groupChat, QStringLiteral("второе"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(pane.model(), QStringLiteral("второе")), QuorvelTest::kEventWait);
        QApplication::setActiveWindow(&host);
        host.activeChatSection();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.server->framesOf(command).size(), 2, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(record->unreadCount(), 1, QuorvelTest::kEventWait);
        QCOMPARE(unreadAtServer(), 1);

        // Once the link is back, what was not confirmed goes again.
        QVERIFY(m_rig.aliceComesBack());
        QTRY_COMPARE_WITH_TIMEOUT(unreadAtServer(), 0, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(record->unreadCount(), 0, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(host.readMarks().unconfirmedCount(), 0, QuorvelTest::kEventWait);
    }

    // A message that reached alice twice counted twice: pushed twice, or
    // pushed after the page that brought it (and marked it read) had come.
    // Each message of bob's counts once, and not at all once shown.
    void eachMessageCountsOnce_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::addColumn<Again>("again");
        QTest::newRow("dialog, pushed twice") << false << Again::PushedTwice;
        QTest::newRow("dialog, pushed after its page") << false << Again::PushedAfterItsPage;
        QTest::newRow("group chat, pushed twice") << true << Again::PushedTwice;
        QTest::newRow("group chat, pushed after its page") << true << Again::PushedAfterItsPage;
    }

    void eachMessageCountsOnce()
    {
        QFETCH(bool, groupChat);
        QFETCH(Again, again);
        Wnd_MsgHistory &host = *m_rig.host;
        ZKBaseChat *record = m_rig.conversation(groupChat);
        QApplication::setActiveWindow(nullptr);

        QJsonObject late;
        if (again == Again::PushedAfterItsPage)
            late = m_rig.bobWrites(groupChat, QStringLiteral("сообщение 1"), false);
        const HostE2eRig::OpenPane pane = m_rig.openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        if (again == Again::PushedAfterItsPage) {
            // The page brought it and marked it read; its push comes only now.
            QTRY_VERIFY_WITH_TIMEOUT(shows(pane.model(), QStringLiteral("сообщение 1")),
                                     QuorvelTest::kEventWait);
            QTRY_COMPARE_WITH_TIMEOUT(record->unreadCount(), 0, QuorvelTest::kEventWait);
            m_rig.server->deliver(1, late);
        } else {
            m_rig.server->conversations().orderings().pushTwice = true;
            bobSends(groupChat, QStringLiteral("сообщение 1"));
        }
        // One more message behind it: once that is shown, the second copy has been taken.
        bobSends(groupChat, QStringLiteral("сообщение 2"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(pane.model(), QStringLiteral("сообщение 2")), QuorvelTest::kEventWait);
        QCOMPARE(record->unreadCount(), again == Again::PushedTwice ? 2 : 1);
        QCOMPARE(plainTextsOf(pane.model()), HostE2eRig::numbered(1, 2));

        QApplication::setActiveWindow(&host);
        host.activeChatSection();
        QTRY_COMPARE_WITH_TIMEOUT(record->unreadCount(), 0, QuorvelTest::kEventWait);
    }

    // A history page that brought alice's text before its echo left two rows,
    // one waiting with its clock for good (the echo was dropped as shown
    // before it could confirm the row). The page's copy takes the row's place.
    void ownTextOnceWhenItsPageComesFirst_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::newRow("dialog") << false;
        QTest::newRow("group chat") << true;
    }

    void ownTextOnceWhenItsPageComesFirst()
    {
        QFETCH(bool, groupChat);
        const QString text = QStringLiteral("написала сразу");
        for (const QString &earlier : HostE2eRig::numbered(1, 2))
            m_rig.bobWrites(groupChat, earlier, false);
        m_rig.server->conversations().orderings().echoAfterPage = true;
        // The first page is worked out after her text is stored (two seconds
        // later; her text reaches the server at once).
        const QString request = groupChat ? QStringLiteral("historyChatLoad") : QStringLiteral("historyLoad");
        m_rig.server->script(request, CommandScript::delay(2000, 1));
        m_rig.server->clearFrames();
        const HostE2eRig::OpenPane pane = m_rig.openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.server->framesOf(request).size(), 1, QuorvelTest::kEventWait);
        pane.send(text);
        QCOMPARE(ownState(pane.model(), text), std::optional(BaseUserMessage::Pending));

        QTRY_COMPARE_WITH_TIMEOUT(pane.pendingOwnTexts(), 0, QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        // The echo came after the page and changes nothing.
        bobSends(groupChat, QStringLiteral("сообщение 3"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(pane.model(), QStringLiteral("сообщение 3")), QuorvelTest::kEventWait);
        QCOMPARE(plainTextsOf(pane.model()),
                 HostE2eRig::numbered(1, 2) << text << QStringLiteral("сообщение 3"));
        QCOMPARE(ownState(pane.model(), text), std::optional(BaseUserMessage::Sent));
        QVERIFY(rising(idsOf(pane.model())));
        look(groupChat ? QStringLiteral("own-text-page-first-chat")
                       : QStringLiteral("own-text-page-first-dialog"));
    }

    // Her text stored with its echo held back for the next page, then more
    // than a page of bob's messages shown, then the link cut: the catch-up
    // stopped at the last row shown, put her text back in the editor as not
    // stored, and the held copy came too; one Enter sent it twice. It is
    // found where it was sent and shown once, the editor empty.
    void ownTextStoredBeforeAPageOfOthers_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::addColumn<int>("meanwhile");
        QTest::newRow("dialog, 15 meanwhile") << false << 15;
        QTest::newRow("group chat, 15 meanwhile") << true << 15;
        QTest::newRow("dialog, 3 meanwhile") << false << 3;
    }

    void ownTextStoredBeforeAPageOfOthers()
    {
        QFETCH(bool, groupChat);
        QFETCH(int, meanwhile);
        const QString text = QStringLiteral("отправила до обрыва");
        for (const QString &earlier : HostE2eRig::numbered(1, 3))
            m_rig.bobWrites(groupChat, earlier, false);
        const HostE2eRig::OpenPane pane = m_rig.openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), HostE2eRig::numbered(1, 3),
                                  QuorvelTest::kEventWait);
        // Every page asked for has come (the history is short: all of it).
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading() && !pane.model()->canLoad(),
                                 QuorvelTest::kEventWait);

        m_rig.server->conversations().orderings().echoAfterPage = true;
        pane.editor()->setPlainText(text);
        pane.sendTyped();
        const QString sent = groupChat ? QStringLiteral("chatSendMsg") : QStringLiteral("sendMsg");
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.server->framesOf(sent).size(), 1, QuorvelTest::kEventWait);
        for (const QString &later : HostE2eRig::numbered(4, 3 + meanwhile))
            bobSends(groupChat, later);
        const QStringList all = HostE2eRig::numbered(1, 3) << text << HostE2eRig::numbered(4, 3 + meanwhile);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()).size(), all.size(), QuorvelTest::kEventWait);
        QCOMPARE(ownState(pane.model(), text), std::optional(BaseUserMessage::Pending));

        QVERIFY(m_rig.aliceComesBack());
        QTRY_COMPARE_WITH_TIMEOUT(pane.pendingOwnTexts(), 0, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(ownState(pane.model(), text), std::optional(BaseUserMessage::Sent),
                                  QuorvelTest::kEventWait);
        // The held echo has come by now: one more message behind it.
        bobSends(groupChat, QStringLiteral("после обрыва"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(pane.model(), QStringLiteral("после обрыва")),
                                 QuorvelTest::kEventWait);
        QCOMPARE(plainTextsOf(pane.model()), QStringList(all) << QStringLiteral("после обрыва"));
        QVERIFY(pane.editor()->toPlainText().isEmpty());
        QVERIFY(rising(idsOf(pane.model())));
        // An Enter now sends nothing more.
        pane.sendTyped();
        QCOMPARE(m_rig.server->framesOf(sent).size(), 1);
    }

    // Several of her texts waited for their echo (held for her next page),
    // bob wrote meanwhile, and the echo of one more was lost with the link;
    // she signed in again and, before the catch-up's next page came, another
    // text lost its echo with the link. After the second sign-in the copies
    // the pages brought were put in as new rows beside rows that waited for
    // good. Each text is shown once, stored, whatever the losses.
    void ownTextsOnceAfterTwoLinkLosses_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::addColumn<int>("meanwhile");
        QTest::newRow("dialog, a page of bob's meanwhile") << false << 12;
        QTest::newRow("group chat, a page of bob's meanwhile") << true << 12;
        QTest::newRow("dialog, nothing meanwhile") << false << 0;
        QTest::newRow("group chat, nothing meanwhile") << true << 0;
    }

    void ownTextsOnceAfterTwoLinkLosses()
    {
        QFETCH(bool, groupChat);
        QFETCH(int, meanwhile);
        const QStringList mine {QStringLiteral("первая моя"), QStringLiteral("вторая моя"),
                                QStringLiteral("третья моя"), QStringLiteral("четвёртая моя")};
        for (const QString &earlier : HostE2eRig::numbered(1, 3))
            m_rig.bobWrites(groupChat, earlier, false);
        const HostE2eRig::OpenPane pane = m_rig.openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), HostE2eRig::numbered(1, 3),
                                  QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading() && !pane.model()->canLoad(),
                                 QuorvelTest::kEventWait);
        const QString sent = groupChat ? QStringLiteral("chatSendMsg") : QStringLiteral("sendMsg");
        const QString request = groupChat ? QStringLiteral("historyChatLoad") : QStringLiteral("historyLoad");

        // Two texts stored, their echoes held back for her next page.
        m_rig.server->conversations().orderings().echoAfterPage = true;
        pane.send(mine.at(0));
        pane.send(mine.at(1));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.server->framesOf(sent).size(), 2, QuorvelTest::kEventWait);
        for (const QString &later : HostE2eRig::numbered(4, 3 + meanwhile))
            bobSends(groupChat, later);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()).size(), 5 + meanwhile, QuorvelTest::kEventWait);
        // A third is stored; its echo goes with her link.
        m_rig.server->conversations().orderings().echoesLost = 1;
        pane.send(mine.at(2));
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.host->isLinkLost(), QuorvelTest::kEventWait);

        // Back, with the catch-up's pages slow: the last one she waits for
        // never comes, as a fourth text loses its echo and the link again.
        const int pages = meanwhile > 0 ? 2 : 1;
        const int asked = m_rig.server->framesOf(request).size();
        m_rig.server->script(request, CommandScript::delay(1500, pages));
        QVERIFY(m_rig.alice->signIn(*m_rig.server, "alice", "alice-pass"));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.server->framesOf(request).size(), asked + pages,
                                  QuorvelTest::kEventWait);
        m_rig.server->conversations().orderings().echoesLost = 1;
        pane.send(mine.at(3));
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.host->isLinkLost(), QuorvelTest::kEventWait);
        QCOMPARE(m_rig.server->framesOf(sent).size(), 4);
        m_rig.server->clearScripts();

        QVERIFY(m_rig.alice->signIn(*m_rig.server, "alice", "alice-pass"));
        QTRY_COMPARE_WITH_TIMEOUT(pane.pendingOwnTexts(), 0, QuorvelTest::kEventWait);
        // Whatever echoes were held have come: one more message behind them.
        bobSends(groupChat, QStringLiteral("после обрывов"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(pane.model(), QStringLiteral("после обрывов")),
                                 QuorvelTest::kEventWait);
        QStringList all = HostE2eRig::numbered(1, 3);
        all << mine.mid(0, 2) << HostE2eRig::numbered(4, 3 + meanwhile) << mine.mid(2)
            << QStringLiteral("после обрывов");
        QCOMPARE(plainTextsOf(pane.model()), all);
        for (const QString &text : mine)
            QCOMPARE(ownState(pane.model(), text), std::optional(BaseUserMessage::Sent));
        QVERIFY(rising(idsOf(pane.model())));
        QVERIFY(pane.editor()->toPlainText().isEmpty());
        QCOMPARE(m_rig.server->framesOf(sent).size(), 4);
    }

    // An answer for messages older than the oldest shown that carried newer
    // ones too put them above the older ones (13, 14, 1, 2, 3 ...). They land
    // where their ids fall.
    void olderPageWithNewerMessages_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::newRow("dialog") << false;
        QTest::newRow("group chat") << true;
    }

    void olderPageWithNewerMessages()
    {
        QFETCH(bool, groupChat);
        for (const QString &text : HostE2eRig::numbered(1, 12))
            m_rig.bobWrites(groupChat, text, false);
        const HostE2eRig::OpenPane pane = m_rig.openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), HostE2eRig::numbered(3, 12),
                                  QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        // Two more whose pushes never came; the next answer carries them.
        for (const QString &text : HostE2eRig::numbered(13, 14))
            m_rig.bobWrites(groupChat, text, false);
        m_rig.server->conversations().orderings().newestInOlderPages = true;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (pane.model()->canLoad() && !pane.model()->isLoading())
                    emit pane.view()->needToLoadMoreMessages();
                return !pane.model()->canLoad() && !pane.model()->isLoading();
            }(),
            QuorvelTest::kEventWait);
        QCOMPARE(plainTextsOf(pane.model()), HostE2eRig::numbered(1, 14));
        QVERIFY(rising(idsOf(pane.model())));
        look(groupChat ? QStringLiteral("older-page-with-newer-chat")
                       : QStringLiteral("older-page-with-newer-dialog"));
    }

    // After a long outage (more messages than twenty pages, her last text
    // stored but its echo lost with the link) the pane showed only the
    // newest two hundred and put her text back in the editor, to be sent
    // twice. It shows every message once, in order, and her text as stored.
    void longOutageKeepsThePlace_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::addColumn<int>("meanwhile");
        QTest::newRow("dialog, 260 meanwhile") << false << 260;
        QTest::newRow("group chat, 260 meanwhile") << true << 260;
    }

    void longOutageKeepsThePlace()
    {
        QFETCH(bool, groupChat);
        QFETCH(int, meanwhile);
        const QString text = QStringLiteral("моё последнее");
        for (const QString &earlier : HostE2eRig::numbered(1, 3))
            m_rig.bobWrites(groupChat, earlier, false);
        const HostE2eRig::OpenPane pane = m_rig.openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), HostE2eRig::numbered(1, 3),
                                  QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);

        // Her text is stored; its echo goes with her link.
        m_rig.server->conversations().orderings().echoesLost = 1;
        pane.editor()->setPlainText(text);
        pane.sendTyped();
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.host->isLinkLost(), QuorvelTest::kEventWait);
        QCOMPARE(ownState(pane.model(), text), std::optional(BaseUserMessage::Pending));
        for (const QString &later : HostE2eRig::numbered(4, 3 + meanwhile))
            m_rig.bobWrites(groupChat, later);

        QVERIFY(m_rig.alice->signIn(*m_rig.server, "alice", "alice-pass"));
        const QStringList all = HostE2eRig::numbered(1, 3) << text << HostE2eRig::numbered(4, 3 + meanwhile);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), all, QuorvelTest::kEventWait);
        QCOMPARE(pane.pendingOwnTexts(), 0);
        QCOMPARE(ownState(pane.model(), text), std::optional(BaseUserMessage::Sent));
        QVERIFY(pane.editor()->toPlainText().isEmpty());
        QVERIFY(rising(idsOf(pane.model())));
        look(groupChat ? QStringLiteral("long-outage-chat") : QStringLiteral("long-outage-dialog"));

        // What comes live now follows, once.
        const QString next = QStringLiteral("сообщение %1").arg(4 + meanwhile);
        m_rig.bobWrites(groupChat, next);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), QStringList(all) << next,
                                  QuorvelTest::kEventWait);
        QCOMPARE(m_rig.server->framesOf(groupChat ? "chatSendMsg" : "sendMsg").size(), 1);
    }
};

QUORVEL_TEST_MAIN(TestHostOrderings)
#include "tst_host_orderings.moc"
