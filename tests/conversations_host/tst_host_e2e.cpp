// Two real clients through our server, alice's conversations through the
// host wired to her server link as the messaging hub wires it: a dialog opened
// after its key answer, texts both ways, a group chat, unread counting while
// her window is not active, history pages that were asked for by a pane
// closed since, key answers lost with the link, and the dialog key both
// sides end up with when its first save is lost or raced.

#include "Announcer.h"
#include "ChatWidget.h"
#include "Director.h"
#include "HostE2eRig.h"
#include "ModelTexts.h"
#include "NetworkGate.h"
#include "SignedInClient.h"
#include "SystemGkRequestMessage.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "UserSimpleMessage.h"
#include "Wnd_MsgHistory.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTabWidget>
#include <QtTest>

#include <optional>

using namespace TestSupport;

namespace {

const QByteArray kChatKey = HostE2eRig::chatKey();
const QByteArray kHostDialogKey = HostE2eRig::dialogKey();

QString decrypted(const QJsonObject &event, const QByteArray &key)
{
    return HostE2eRig::decrypted(event, key);
}

QString hostE2eSealed(const QString &text, const QByteArray &key)
{
    return HostE2eRig::sealed(text, key);
}

// How a test takes a pane away while a page it asked for is on its way.
enum class PaneEnd { Removed, AllCleared, ReopenedInPlace };

// When bob's messages come, around alice's reopening of the conversation:
// while another one is current, while its first page is on its way, after
// it came, or stored before and pushed only after the page brought them.
enum class Arrival { Before, During, After, PushedAfterPage };

// What waits for a key answer that goes with the link.
enum class KeyWaiter { DialogText, ChatMessage, VaultOpening };

// How the first save of a dialog key meets the other side's.
enum class FirstSave { LostBobFirst, LostAliceBackFirst, Raced };

} // namespace

Q_DECLARE_METATYPE(PaneEnd)
Q_DECLARE_METATYPE(Arrival)
Q_DECLARE_METATYPE(KeyWaiter)
Q_DECLARE_METATYPE(FirstSave)

class TestHostEndToEnd : public QObject
{
    Q_OBJECT

private:
    HostE2eRig m_rig;
    std::unique_ptr<TestServer> &m_server = m_rig.server;
    std::unique_ptr<SignedInClient> &m_alice = m_rig.alice;
    std::unique_ptr<SignedInClient> &m_bob = m_rig.bob;
    std::unique_ptr<Wnd_MsgHistory> &m_host = m_rig.host;

    using OpenPane = HostE2eRig::OpenPane;

    OpenPane openPane(bool groupChat) { return m_rig.openPane(groupChat); }
    QJsonObject bobWrites(bool groupChat, const QString &text, bool live = true)
    {
        return m_rig.bobWrites(groupChat, text, live);
    }
    QString aliceSession() const { return m_rig.aliceSession(); }
    bool aliceComesBack() { return m_rig.aliceComesBack(); }

    // A dialog text of the writer, sealed with the writer's newest key of
    // the dialog, as the reader's link hands it over; empty when none came.
    static QJsonObject textOver(SignedInClient &writer, SignedInClient &reader, int readerId,
                                const QString &text)
    {
        const ZK_User *peer = writer.contacts->findUserById(readerId);
        QJsonObject received;
        QMetaObject::Connection taken = connect(reader.client.get(), &WSClient::messageReceived,
                                                reader.client.get(), [&](QJsonObject *m) { received = *m; });
        writer.client->sendMessage(readerId, hostE2eSealed(text, peer->lastGroupKey()),
                                   peer->maxKeyVersion());
        const bool came = QTest::qWaitFor([&] { return !received.isEmpty(); }, QuorvelTest::kEventWait);
        disconnect(taken);
        return came ? received : QJsonObject();
    }

    // The text as the reader opens it: with the key of its version, asked
    // for first when the reader has none for it.
    static QString opened(SignedInClient &reader, int writerId, const QJsonObject &event)
    {
        ZK_User *writer = reader.contacts->findUserById(writerId);
        const int version = event.value("key_version").toInt();
        if (!writer->groupKeys().value(version).valid)
            SignedInClient::await(
                [&](std::function<void()> done) { reader.crypt->getGroupKey(writer, done); });
        return decrypted(event, writer->groupKey(version));
    }

    static QStringList numbered(int from, int to) { return HostE2eRig::numbered(from, to); }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }
    void init()
    {
        QString error;
        QVERIFY2(m_rig.start(&error), qPrintable(error));
    }
    void cleanup() { m_rig.stop(); }

    void dialogBothWays()
    {
        SignedInClient &alice = *m_alice;
        SignedInClient &bob = *m_bob;
        Wnd_MsgHistory &host = *m_host;
        QApplication::setActiveWindow(&host);

        ZK_User *bobRecord = alice.contacts->findUserById(2);
        QVERIFY(bobRecord->groupKeys().isEmpty());
        host.openChat(bobRecord, true);
        QTRY_VERIFY_WITH_TIMEOUT(host.findUserIndex(bobRecord) >= 0, QuorvelTest::kEventWait);
        UserMessageWidget *pane = host.dialogPane(host.tabs()->currentIndex());
        QVERIFY(pane);
        QCOMPARE(pane->peerId(), 2);

        // alice writes through her pane; bob reads it with his copy of the dialog key.
        QJsonObject atBob;
        connect(bob.client.get(), &WSClient::messageReceived, this, [&atBob](QJsonObject *m) { atBob = *m; });
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->framesOf("saveGroupKey").isEmpty(), QuorvelTest::kEventWait);
        pane->sendMessage(QStringLiteral("привет, Борис"));
        QTRY_VERIFY_WITH_TIMEOUT(!atBob.isEmpty(), QuorvelTest::kEventWait);
        ZK_User *aliceAtBob = bob.contacts->findUserById(1);
        QVERIFY(SignedInClient::await(
            [&](std::function<void()> done) { bob.crypt->getGroupKey(aliceAtBob, done, this); }));
        QCOMPARE(decrypted(atBob, aliceAtBob->groupKey(atBob.value("key_version").toInt())),
                 QStringLiteral("привет, Борис"));
        QTRY_VERIFY_WITH_TIMEOUT(pane->model()->rowCount() > 0, QuorvelTest::kEventWait);

        // bob answers while alice's window is not active: counted, the page gets it unseen.
        QApplication::setActiveWindow(nullptr);
        const int rows = pane->model()->rowCount();
        bob.client->sendMessage(
            1,
            QString::fromLatin1(ZK_Crypt::encrypt(QByteArray("и тебе привет"), aliceAtBob->lastGroupKey(),
                                                  ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
                                    .toBase64()),
            aliceAtBob->maxKeyVersion());
        QTRY_COMPARE_WITH_TIMEOUT(bobRecord->unreadCount(), 1, QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(pane->model()->rowCount() > rows, QuorvelTest::kEventWait);
        // Not seen: not read.
        QTest::qWait(100);
        QCOMPARE(m_server->messages().unreadDialog(1, 2), 1);

        // Back on view: the read mark goes to the server.
        QApplication::setActiveWindow(&host);
        m_server->clearFrames();
        host.activeChatSection();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("sendReaded").size(), 1, QuorvelTest::kEventWait);
    }

    // Guards against a conversation opening in silence: a sighted user reads
    // with whom in the pane's header, a screen reader user (whose keyboard
    // lands in the editor) heard nothing of it.
    void openingSaysWithWhom_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::addColumn<bool>("hostShownLater");
        QTest::addColumn<QString>("said");
        QTest::newRow("a dialog") << false << false << QStringLiteral("Диалог с Борис");
        QTest::newRow("a group chat") << true << false << QStringLiteral("Групповой чат Команда");
        // As the section does: it shows the conversations once one opened,
        // which with known keys is at once.
        QTest::newRow("a dialog, the host shown after") << false << true << QStringLiteral("Диалог с Борис");
    }
    void openingSaysWithWhom()
    {
        QFETCH(bool, groupChat);
        QFETCH(bool, hostShownLater);
        QFETCH(QString, said);
        SignedInClient &alice = *m_alice;
        Wnd_MsgHistory &host = *m_host;
        QWidget window;
        if (hostShownLater) {
            host.setParent(&window);
            window.show();
            host.hide();
        }
        const auto giveBack = qScopeGuard([&] {
            if (hostShownLater)
                host.setParent(nullptr);
        });
        QVERIFY(host.window()->isVisible());
        ZKBaseChat *record = groupChat ? static_cast<ZKBaseChat *>(alice.contacts->findChatById(100))
                                       : static_cast<ZKBaseChat *>(alice.contacts->findUserById(2));
        QVERIFY(record);
        host.openChat(record, false);
        QTRY_COMPARE_WITH_TIMEOUT(Announcer::lastAnnouncement(&host), said, QuorvelTest::kEventWait);

        // Opened again while it shows: nothing new is said.
        // Said apart, not joined to the last utterance.
        QTRY_VERIFY_WITH_TIMEOUT(!Announcer::gathering(&host), QuorvelTest::kEventWait);
        Announcer::announce(&host, QStringLiteral("-"));
        QTRY_COMPARE(Announcer::lastAnnouncement(&host), QStringLiteral("-"));
        host.openChat(record, false);
        QTest::qWait(2 * Announcer::kGatherMs);
        QCOMPARE(Announcer::lastAnnouncement(&host), QStringLiteral("-"));

        // Another conversation and back: said again.
        ZKBaseChat *other = groupChat ? static_cast<ZKBaseChat *>(alice.contacts->findUserById(2))
                                      : static_cast<ZKBaseChat *>(alice.contacts->findChatById(100));
        host.openChat(other, false);
        QTRY_VERIFY_WITH_TIMEOUT(Announcer::lastAnnouncement(&host) != QStringLiteral("-"),
                                 QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!Announcer::gathering(&host), QuorvelTest::kEventWait);
        host.openChat(record, false);
        QTRY_COMPARE_WITH_TIMEOUT(Announcer::lastAnnouncement(&host), said, QuorvelTest::kEventWait);
    }

    // A conversation whose key is asked for first opens once its key is
    // there: on show, with the keyboard in its editor.
    void paneOpenedOnItsKeyTakesTheKeyboard_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::newRow("dialog") << false;
        QTest::newRow("group chat") << true;
    }

    void paneOpenedOnItsKeyTakesTheKeyboard()
    {
        QFETCH(bool, groupChat);
        SignedInClient &alice = *m_alice;
        Wnd_MsgHistory &host = *m_host;
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.window()));
        ZKBaseChat *record = groupChat ? static_cast<ZKBaseChat *>(alice.contacts->findChatById(100))
                                       : static_cast<ZKBaseChat *>(alice.contacts->findUserById(2));
        QVERIFY(record);
        QVERIFY(record->groupKeys().isEmpty());
        host.openChat(record, false);
        QWidget *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const int index = host.tabs()->currentIndex();
                if (groupChat) {
                    ChatWidget *pane = host.chatPane(index);
                    editor = pane && pane->chat() == record ? pane->editor() : nullptr;
                } else {
                    UserMessageWidget *pane = host.dialogPane(index);
                    editor = pane && pane->getUser() == record ? pane->editor() : nullptr;
                }
                return editor != nullptr;
            }(),
            QuorvelTest::kEventWait);
        QVERIFY(!record->groupKeys().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), editor, QuorvelTest::kEventWait);
        QVERIFY(editor->isVisible());
    }

    void groupChatThroughThePane()
    {
        SignedInClient &alice = *m_alice;
        SignedInClient &bob = *m_bob;
        Wnd_MsgHistory &host = *m_host;

        ZK_Chat *team = alice.contacts->findChatById(100);
        host.openChat(team, true);
        QTRY_VERIFY_WITH_TIMEOUT(host.findChatIndex(team) >= 0, QuorvelTest::kEventWait);
        ChatWidget *pane = host.chatPane(host.findChatIndex(team));
        QJsonObject atBob;
        connect(bob.client.get(), &WSClient::chat_message, this, [&atBob](QJsonObject *m) { atBob = *m; });
        pane->sendMessage(QStringLiteral("всем привет"));
        QTRY_VERIFY_WITH_TIMEOUT(!atBob.isEmpty(), QuorvelTest::kEventWait);
        QCOMPARE(decrypted(atBob, kChatKey), QStringLiteral("всем привет"));
        QTRY_VERIFY_WITH_TIMEOUT(pane->model()->rowCount() > 0, QuorvelTest::kEventWait);
    }

    // The server answers history requests in order but names no request in
    // its answer. A page asked for by a pane that is gone must not reach the
    // conversation's next pane: an empty closing page would end its paging
    // before its own first page came, a first page would show twice.
    void pageOfClosedPaneIsDropped_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::addColumn<PaneEnd>("end");
        QTest::addColumn<int>("askedBeforeEnd");
        // 1: the first page is on its way; 2: the empty page after the short first one.
        QTest::newRow("dialog, removed, first page") << false << PaneEnd::Removed << 1;
        QTest::newRow("dialog, removed, empty page") << false << PaneEnd::Removed << 2;
        QTest::newRow("dialog, all cleared, empty page") << false << PaneEnd::AllCleared << 2;
        QTest::newRow("dialog, reopened in place, empty page") << false << PaneEnd::ReopenedInPlace << 2;
        QTest::newRow("chat, removed, first page") << true << PaneEnd::Removed << 1;
        QTest::newRow("chat, removed, empty page") << true << PaneEnd::Removed << 2;
        QTest::newRow("chat, all cleared, first page") << true << PaneEnd::AllCleared << 1;
        QTest::newRow("chat, reopened in place, empty page") << true << PaneEnd::ReopenedInPlace << 2;
    }

    void pageOfClosedPaneIsDropped()
    {
        QFETCH(bool, groupChat);
        QFETCH(PaneEnd, end);
        QFETCH(int, askedBeforeEnd);
        SignedInClient &alice = *m_alice;
        Wnd_MsgHistory &host = *m_host;

        // Three messages from bob: a first page shorter than a full one.
        const QStringList texts {QStringLiteral("один"), QStringLiteral("два"), QStringLiteral("три")};
        ZKBaseChat *record = nullptr;
        if (groupChat) {
            record = alice.contacts->findChatById(100);
            for (const QString &text : texts)
                m_server->messages().addChatMessage(100, 2, hostE2eSealed(text, kChatKey), 1);
        } else {
            const QByteArray dialogKey(32, '\x33');
            ZK_User *bobRecord = alice.contacts->findUserById(2);
            bobRecord->setGroupKey(1, {QDateTime::currentDateTime(), true, dialogKey});
            record = bobRecord;
            for (const QString &text : texts)
                m_server->messages().addDialogMessage(2, 1, QStringLiteral("msg"),
                                                      hostE2eSealed(text, dialogKey), 1);
        }
        const QString request = groupChat ? QStringLiteral("historyChatLoad") : QStringLiteral("historyLoad");
        // Every page comes late, still in the order asked.
        m_server->script(request, CommandScript::delay(400));
        const auto paneModel = [&]() -> ChatModel * {
            if (groupChat) {
                ChatWidget *pane = host.chatPane(host.findChatIndex(static_cast<ZK_Chat *>(record)));
                return pane ? pane->model() : nullptr;
            }
            UserMessageWidget *pane = host.dialogPane(host.findUserIndex(static_cast<ZK_User *>(record)));
            return pane ? pane->model() : nullptr;
        };

        m_server->clearFrames();
        host.openChat(record, true);
        QTRY_VERIFY_WITH_TIMEOUT(paneModel(), QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf(request).size(), askedBeforeEnd,
                                  QuorvelTest::kEventWait);
        QVERIFY(paneModel()->isLoading());
        switch (end) {
        case PaneEnd::Removed:
            if (groupChat)
                host.removeGroupChat(static_cast<ZK_Chat *>(record));
            else
                host.contactDelete(static_cast<ZK_User *>(record));
            break;
        case PaneEnd::AllCleared:
            host.clearAllHistoty();
            break;
        case PaneEnd::ReopenedInPlace:
            break;
        }
        host.openChat(record, true);
        QTRY_VERIFY_WITH_TIMEOUT(paneModel(), QuorvelTest::kEventWait);

        // The new pane shows the history once and pages to its end: its own
        // first page, then the empty one after it.
        const int asked = askedBeforeEnd + 2;
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf(request).size(), asked, QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!paneModel()->isLoading(), QuorvelTest::kEventWait);
        QTest::qWait(600); // no page still on its way changes it
        QCOMPARE(m_server->framesOf(request).size(), asked);
        QCOMPARE(plainTextsOf(paneModel()), texts);
        QVERIFY(!paneModel()->isLoading());
        QVERIFY(!paneModel()->canLoad());
    }

    // Reopening a conversation once showed a first page twice (25 rows for
    // 15 messages) and brought back the buttons of a key request answered
    // already: every message is shown once and in order, whenever bob's
    // messages come around the reopen.
    void reopenedPaneShowsEachMessageOnce_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::addColumn<Arrival>("arrival");
        QTest::newRow("dialog, before") << false << Arrival::Before;
        QTest::newRow("dialog, during") << false << Arrival::During;
        QTest::newRow("dialog, after") << false << Arrival::After;
        QTest::newRow("dialog, pushed after its page") << false << Arrival::PushedAfterPage;
        QTest::newRow("group chat, before") << true << Arrival::Before;
        QTest::newRow("group chat, during") << true << Arrival::During;
        QTest::newRow("group chat, after") << true << Arrival::After;
        QTest::newRow("group chat, pushed after its page") << true << Arrival::PushedAfterPage;
    }

    void reopenedPaneShowsEachMessageOnce()
    {
        QFETCH(bool, groupChat);
        QFETCH(Arrival, arrival);
        for (const QString &text : numbered(1, 3))
            bobWrites(groupChat, text, false);
        OpenPane pane = openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), numbered(1, 3), QuorvelTest::kEventWait);
        // She switches to the other conversation.
        const OpenPane other = openPane(!groupChat);
        QVERIFY(other.dialog || other.chat);

        // bob's twelve texts; in the dialog also a key request of his that
        // she has answered.
        QList<QJsonObject> pushes;
        const auto background = [&] {
            for (const QString &text : numbered(4, 15))
                pushes << bobWrites(groupChat, text, arrival != Arrival::PushedAfterPage);
            if (groupChat)
                return;
            QJsonObject request = MessageStore::item(
                m_server->messages().addRawDialogItem(2, 1, {{"type", "gk_request"}}), 1);
            request.insert("command", "dialog_gk_request");
            QJsonObject handOver
                = MessageStore::item(m_server->messages().addRawDialogItem(1, 2, {{"type", "gk_sent"}}), 1);
            handOver.insert("command", "gk_sent");
            pushes << request << handOver;
            if (arrival != Arrival::PushedAfterPage) {
                m_server->deliver(1, request);
                m_server->deliver(1, handOver);
            }
        };
        const QString request = groupChat ? QStringLiteral("historyChatLoad") : QStringLiteral("historyLoad");
        if (arrival == Arrival::Before || arrival == Arrival::PushedAfterPage)
            background();
        if (arrival == Arrival::Before)
            QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), numbered(1, 15), QuorvelTest::kEventWait);
        // Each page comes late, so that pushes come while it is on its way.
        m_server->script(request, CommandScript::delay(300));
        m_server->clearFrames();
        pane = openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        if (arrival == Arrival::During)
            background();
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->framesOf(request).isEmpty() && !pane.model()->isLoading(),
                                 QuorvelTest::kEventWait);
        if (arrival == Arrival::After)
            background();
        if (arrival == Arrival::PushedAfterPage) {
            for (const QJsonObject &push : qAsConst(pushes))
                m_server->deliver(1, push);
        }
        // Paged to the top.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (pane.model()->canLoad())
                    emit pane.view()->needToLoadMoreMessages();
                return !pane.model()->canLoad() && !pane.model()->isLoading();
            }(),
            QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), numbered(1, 15), QuorvelTest::kEventWait);
        QTest::qWait(400); // no page or push still on its way adds a row

        QList<int> ids;
        QList<const SystemGkRequestMessage *> requests;
        for (int row = 0; row < pane.model()->rowCount(); ++row) {
            for (const BaseMessage *message : pane.model()->messagesAt(row)) {
                if (message->id() != 0)
                    ids << message->id();
                if (const auto *keyRequest = dynamic_cast<const SystemGkRequestMessage *>(message))
                    requests << keyRequest;
            }
        }
        QList<int> ordered = ids;
        std::sort(ordered.begin(), ordered.end());
        ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
        QCOMPARE(ids, ordered);
        QCOMPARE(plainTextsOf(pane.model()), numbered(1, 15));
        QCOMPARE(requests.size(), groupChat ? 0 : 1);
        for (const SystemGkRequestMessage *keyRequest : qAsConst(requests))
            QVERIFY2(!keyRequest->requestInfo().isActive, "an answered key request offers its buttons again");
    }

    // A page asked for just before the link dropped once stayed "loading" for
    // good: the loading ends with the link, nothing is asked while it is
    // gone, and once it is back the page is asked for again.
    void pageAskedBeforeADropIsAskedAgain_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::newRow("dialog") << false;
        QTest::newRow("group chat") << true;
    }

    void pageAskedBeforeADropIsAskedAgain()
    {
        QFETCH(bool, groupChat);
        const QStringList texts = numbered(1, 15);
        for (const QString &text : texts)
            bobWrites(groupChat, text, false);
        const QString request = groupChat ? QStringLiteral("historyChatLoad") : QStringLiteral("historyLoad");
        m_server->clearFrames();
        const OpenPane pane = openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), texts.mid(5), QuorvelTest::kEventWait);
        QTRY_VERIFY(!pane.model()->isLoading());

        m_server->script(request, CommandScript::ignore(1));
        emit pane.view()->needToLoadMoreMessages();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf(request).size(), 2, QuorvelTest::kEventWait);
        QVERIFY(pane.model()->isLoading());
        m_server->dropConnection(aliceSession());
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        // Scrolling to the top while the link is gone asks nothing.
        emit pane.view()->needToLoadMoreMessages();
        QTest::qWait(200);
        QVERIFY(!pane.model()->isLoading());

        m_server->clearFrames();
        QVERIFY(m_alice->signIn(*m_server, "alice", "alice-pass"));
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), texts, QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        // Scrolling to the top asks again: the (empty) page after the first one.
        emit pane.view()->needToLoadMoreMessages();
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->canLoad(), QuorvelTest::kEventWait);
        QCOMPARE(plainTextsOf(pane.model()), texts);
    }

    // Messages that came while the link was down once showed only after the
    // conversation was opened again: the open pane merges them, in order and
    // once, before what comes live; a text typed meanwhile stays in the editor.
    void openPaneCatchesUpAfterALostLink_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::newRow("dialog") << false;
        QTest::newRow("group chat") << true;
    }

    void openPaneCatchesUpAfterALostLink()
    {
        QFETCH(bool, groupChat);
        for (const QString &text : numbered(1, 3))
            bobWrites(groupChat, text, false);
        const OpenPane pane = openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), numbered(1, 3), QuorvelTest::kEventWait);

        m_server->dropConnection(aliceSession());
        QTRY_VERIFY_WITH_TIMEOUT(m_host->isLinkLost(), QuorvelTest::kEventWait);
        // More than a page while she is away.
        for (const QString &text : numbered(4, 16))
            bobWrites(groupChat, text);
        pane.editor()->setPlainText(QStringLiteral("пока нет связи"));
        if (pane.dialog)
            pane.dialog->sendMessageEnter();
        else
            pane.chat->sendMessageEnter();
        QCOMPARE(pane.editor()->toPlainText(), QStringLiteral("пока нет связи"));

        // Bob writes once more while her pane catches up: it comes after, once.
        connect(m_alice->client.get(), &WSClient::contactListReceived, this,
                [&] { bobWrites(groupChat, QStringLiteral("сообщение 17")); });
        QVERIFY(m_alice->signIn(*m_server, "alice", "alice-pass"));
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), numbered(1, 17), QuorvelTest::kEventWait);

        // Now it leaves, shown as hers until the server confirms it, then once.
        if (pane.dialog)
            pane.dialog->sendMessageEnter();
        else
            pane.chat->sendMessageEnter();
        QVERIFY(pane.editor()->toPlainText().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(pane.pendingOwnTexts(), 0, QuorvelTest::kEventWait);
        QCOMPARE(plainTextsOf(pane.model()), numbered(1, 17) << QStringLiteral("пока нет связи"));
    }

    // A pane whose conversation was empty when it opened once took nothing of
    // what came while its link was gone (it had no newest message to catch up
    // from): it catches up from the conversation's start, across more than a
    // page and across a second cut while it asks, then takes what comes live.
    // A pane that showed messages does the same from its newest one.
    void paneCatchesUpAcrossCuts_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::addColumn<int>("shownBefore");
        QTest::addColumn<int>("meanwhile");
        QTest::addColumn<bool>("cutWhileAsking");
        QTest::newRow("dialog, empty, a few") << false << 0 << 3 << false;
        QTest::newRow("dialog, empty, more than a page") << false << 0 << 13 << false;
        QTest::newRow("dialog, empty, cut while asking") << false << 0 << 3 << true;
        QTest::newRow("dialog, shown, cut while asking") << false << 3 << 13 << true;
        QTest::newRow("group chat, empty, a few") << true << 0 << 3 << false;
        QTest::newRow("group chat, empty, more than a page") << true << 0 << 13 << false;
        QTest::newRow("group chat, empty, cut while asking") << true << 0 << 3 << true;
        QTest::newRow("group chat, shown, cut while asking") << true << 3 << 13 << true;
    }

    void paneCatchesUpAcrossCuts()
    {
        QFETCH(bool, groupChat);
        QFETCH(int, shownBefore);
        QFETCH(int, meanwhile);
        QFETCH(bool, cutWhileAsking);
        for (const QString &text : numbered(1, shownBefore))
            bobWrites(groupChat, text, false);
        const OpenPane pane = openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        // Its first page came.
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), numbered(1, shownBefore),
                                  QuorvelTest::kEventWait);
        if (shownBefore == 0)
            QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->canLoad(), QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);

        m_server->dropConnection(aliceSession());
        QTRY_VERIFY_WITH_TIMEOUT(m_host->isLinkLost(), QuorvelTest::kEventWait);
        const int all = shownBefore + meanwhile;
        for (const QString &text : numbered(shownBefore + 1, all))
            bobWrites(groupChat, text);

        if (cutWhileAsking) {
            // The first page asked for on the new link is never answered.
            const QString request
                = groupChat ? QStringLiteral("historyChatLoad") : QStringLiteral("historyLoad");
            QMetaObject::Connection trap
                = connect(m_server.get(), &TestServer::frameReceived, this, [&](const ReceivedFrame &frame) {
                      if (frame.command == request)
                          m_server->dropConnection(frame.sessionId);
                  });
            QVERIFY(m_alice->signIn(*m_server, "alice", "alice-pass"));
            QTRY_VERIFY_WITH_TIMEOUT(m_host->isLinkLost(), QuorvelTest::kEventWait);
            disconnect(trap);
        }
        QVERIFY(m_alice->signIn(*m_server, "alice", "alice-pass"));
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), numbered(1, all), QuorvelTest::kEventWait);

        // What comes live now follows, once.
        bobWrites(groupChat, QStringLiteral("сообщение %1").arg(all + 1));
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), numbered(1, all + 1), QuorvelTest::kEventWait);
        QVERIFY(!pane.model()->isLoading());
    }

    // A text sent just before the link went stays visible as hers; when the
    // link is back it is confirmed once if the server stored it, and goes
    // back to the editor if the server never got it.
    void sentTextNeverVanishes_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::addColumn<bool>("stored");
        QTest::newRow("dialog, stored, echo lost") << false << true;
        QTest::newRow("dialog, never stored") << false << false;
        QTest::newRow("chat, stored, echo lost") << true << true;
        QTest::newRow("chat, never stored") << true << false;
    }

    void sentTextNeverVanishes()
    {
        QFETCH(bool, groupChat);
        QFETCH(bool, stored);
        bobWrites(groupChat, QStringLiteral("сообщение 1"), false);
        const OpenPane pane = openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), numbered(1, 1), QuorvelTest::kEventWait);
        const QString command = groupChat ? QStringLiteral("chatSendMsg") : QStringLiteral("sendMsg");
        if (!stored)
            m_server->script(command, CommandScript::ignore(1));
        // The link goes right after the server took the text, before its echo leaves.
        const QString session = aliceSession();
        connect(m_server.get(), &TestServer::frameReceived, this, [&, session](const ReceivedFrame &frame) {
            if (frame.command == command)
                QTimer::singleShot(0, m_server.get(), [&, session] { m_server->dropConnection(session); });
        });
        pane.send(QStringLiteral("моё"));
        QCOMPARE(plainTextsOf(pane.model()),
                 QStringList({QStringLiteral("сообщение 1"), QStringLiteral("моё")}));
        QTRY_VERIFY_WITH_TIMEOUT(m_host->isLinkLost(), QuorvelTest::kEventWait);
        m_server.get()->disconnect(this);
        QCOMPARE(plainTextsOf(pane.model()),
                 QStringList({QStringLiteral("сообщение 1"), QStringLiteral("моё")}));

        QVERIFY(m_alice->signIn(*m_server, "alice", "alice-pass"));
        QTRY_COMPARE_WITH_TIMEOUT(pane.pendingOwnTexts(), 0, QuorvelTest::kEventWait);
        if (stored) {
            QCOMPARE(plainTextsOf(pane.model()),
                     QStringList({QStringLiteral("сообщение 1"), QStringLiteral("моё")}));
            QVERIFY(pane.editor()->toPlainText().isEmpty());
        } else {
            QCOMPARE(plainTextsOf(pane.model()), numbered(1, 1));
            QCOMPARE(pane.editor()->toPlainText(), QStringLiteral("моё"));
        }
    }

    // A text typed while the server was frozen showed the mark of a stored
    // one. It shows as pending until the server confirms it, stays through
    // the loss the watchdog reports and the reconnect, and is then stored
    // or back in the editor by what the server holds.
    void ownTextPendingThroughAFreeze_data()
    {
        QTest::addColumn<bool>("groupChat");
        QTest::addColumn<bool>("stored");
        QTest::newRow("dialog, stored once the server woke") << false << true;
        QTest::newRow("dialog, never stored") << false << false;
        QTest::newRow("chat, stored once the server woke") << true << true;
        QTest::newRow("chat, never stored") << true << false;
    }

    void ownTextPendingThroughAFreeze()
    {
        QFETCH(bool, groupChat);
        QFETCH(bool, stored);
        const QString text = QStringLiteral("during long freeze");
        bobWrites(groupChat, QStringLiteral("сообщение 1"), false);
        // The watchdog's timers shortened, as a new link takes them; long
        // enough that a busy machine's stall while the pane opens is no freeze.
        m_alice->client->setPingInterval(250);
        m_alice->client->setKillConnectionInterval(5000);
        QVERIFY(aliceComesBack());
        const OpenPane pane = openPane(groupChat);
        QVERIFY(pane.dialog || pane.chat);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), numbered(1, 1), QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        const auto ownState = [&]() -> std::optional<BaseUserMessage::ReadState> {
            for (int row = 0; row < pane.model()->rowCount(); ++row) {
                for (const BaseMessage *message : pane.model()->messagesAt(row)) {
                    const auto *own = dynamic_cast<const UserSimpleMessage *>(message);
                    if (own && own->text() == text)
                        return own->readState();
                }
            }
            return std::nullopt;
        };

        m_server->stopAnswering(aliceSession());
        pane.editor()->setPlainText(text);
        if (pane.dialog)
            pane.dialog->sendMessageEnter();
        else
            pane.chat->sendMessageEnter();
        QVERIFY(pane.editor()->toPlainText().isEmpty());
        QCOMPARE(ownState(), std::optional(BaseUserMessage::Pending));

        QTRY_VERIFY_WITH_TIMEOUT(m_host->isLinkLost(), QuorvelTest::kEventWait);
        QCOMPARE(plainTextsOf(pane.model()), numbered(1, 1) << text);
        QCOMPARE(ownState(), std::optional(BaseUserMessage::Pending));
        QVERIFY(pane.editor()->toPlainText().isEmpty());

        if (stored) {
            // The server read the frame once it woke, after the link had gone.
            if (groupChat)
                m_server->messages().addChatMessage(100, 1, hostE2eSealed(text, kChatKey), 1);
            else
                m_server->messages().addDialogMessage(1, 2, QStringLiteral("msg"),
                                                      hostE2eSealed(text, kHostDialogKey), 1);
        }
        QVERIFY(m_alice->signIn(*m_server, "alice", "alice-pass"));
        QTRY_COMPARE_WITH_TIMEOUT(pane.pendingOwnTexts(), 0, QuorvelTest::kEventWait);
        if (stored) {
            QCOMPARE(plainTextsOf(pane.model()), numbered(1, 1) << text);
            QCOMPARE(ownState(), std::optional(BaseUserMessage::Sent));
            QVERIFY(pane.editor()->toPlainText().isEmpty());
        } else {
            QCOMPARE(plainTextsOf(pane.model()), numbered(1, 1));
            QCOMPARE(pane.editor()->toPlainText(), text);
        }
    }

    // A key answer that went with the link once left what waited for it
    // waiting for good: a text in the editor, a live message unshown, the
    // vault unopened. Once the link is back the key is asked for again.
    void lostKeyAnswerIsAskedAgain_data()
    {
        QTest::addColumn<KeyWaiter>("waiter");
        QTest::newRow("dialog text waiting for its key") << KeyWaiter::DialogText;
        QTest::newRow("chat message waiting for its key") << KeyWaiter::ChatMessage;
        QTest::newRow("vault opening") << KeyWaiter::VaultOpening;
    }

    void lostKeyAnswerIsAskedAgain()
    {
        QFETCH(KeyWaiter, waiter);
        const QString request
            = waiter == KeyWaiter::ChatMessage ? QStringLiteral("getChatKey") : QStringLiteral("getGroupKey");
        const QString text = QStringLiteral("ключ потерялся");
        ZK_User *bobRecord = m_alice->contacts->findUserById(2);
        ZK_Chat *team = m_alice->contacts->findChatById(100);
        NetworkGate gate([this](const QString &command, const QJsonObject &object) {
            m_alice->client->sendServerMessage(command, object);
        });
        gate.listenTo(m_alice->client.get(), &WSClient::response);
        gate.setLinkCheck([this] { return m_alice->client->isLinkOpen(); });
        logic::note::Director::Services notes;
        notes.contacts = m_alice->contacts.get();
        notes.crypt = m_alice->crypt.get();
        notes.manager = &gate;
        logic::note::Director vault(notes);

        OpenPane pane;
        if (waiter == KeyWaiter::DialogText) {
            // A version alice cannot open: the pane opens, the text waits.
            bobRecord->setGroupKey(0, {QDateTime::currentDateTime(), false, QByteArray()});
            m_host->openChat(bobRecord, true);
            QTRY_VERIFY_WITH_TIMEOUT(m_host->findUserIndex(bobRecord) >= 0, QuorvelTest::kEventWait);
            pane.dialog = m_host->dialogPane(m_host->findUserIndex(bobRecord));
        } else if (waiter == KeyWaiter::ChatMessage) {
            pane = openPane(true);
            QVERIFY(pane.chat);
            QTRY_VERIFY_WITH_TIMEOUT(!pane.model()->isLoading(), QuorvelTest::kEventWait);
        }
        m_server->script(request, CommandScript::ignore(1));
        m_server->clearFrames();
        switch (waiter) {
        case KeyWaiter::DialogText:
            pane.editor()->setPlainText(text);
            pane.dialog->sendMessageEnter();
            break;
        case KeyWaiter::ChatMessage: {
            // bob writes with a version of the chat key alice does not hold yet.
            const QByteArray newer(32, '\x6b');
            const int version = m_server->organisation().addChatKey(100, newer);
            const StoredMessage message
                = m_server->messages().addChatMessage(100, 2, hostE2eSealed(text, newer), version);
            QJsonObject event = MessageStore::item(message, 1);
            event.insert("command", "chat_msg");
            m_server->deliver(1, event);
            break;
        }
        case KeyWaiter::VaultOpening:
            vault.init();
            break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf(request).size(), 1, QuorvelTest::kEventWait);
        QVERIFY(aliceComesBack());

        switch (waiter) {
        case KeyWaiter::DialogText:
            QCOMPARE(pane.editor()->toPlainText(), text);
            QTRY_VERIFY_WITH_TIMEOUT(!bobRecord->lastGroupKey().isEmpty(), QuorvelTest::kEventWait);
            pane.dialog->sendMessageEnter();
            QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("sendMsg").size(), 1, QuorvelTest::kEventWait);
            QVERIFY(pane.editor()->toPlainText().isEmpty());
            QCOMPARE(decrypted(m_server->framesOf("sendMsg").first().json, bobRecord->lastGroupKey()), text);
            break;
        case KeyWaiter::ChatMessage:
            QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(pane.model()), QStringList {text},
                                      QuorvelTest::kEventWait);
            QVERIFY(team->groupKeys().size() == 2);
            break;
        case KeyWaiter::VaultOpening:
            QTRY_VERIFY_WITH_TIMEOUT(vault.storage().root()->isLoaded(), QuorvelTest::kEventWait);
            break;
        }
    }

    // A new dialog key once went into use at once. When its save was lost
    // with the link, or the other side made one for the same version
    // first, the two sides held different keys for one version and could
    // not read each other. Now both end with the key the server holds.
    void bothSidesHoldOneDialogKey_data()
    {
        QTest::addColumn<FirstSave>("firstSave");
        QTest::newRow("alice's save lost, bob makes his first") << FirstSave::LostBobFirst;
        QTest::newRow("alice's save lost, she is back first") << FirstSave::LostAliceBackFirst;
        QTest::newRow("both answered before either save") << FirstSave::Raced;
    }

    void bothSidesHoldOneDialogKey()
    {
        QFETCH(FirstSave, firstSave);
        // bob in a program of his own, whose session is not alice's: her cuts are hers alone.
        const QString programName = QCoreApplication::applicationName();
        m_bob = std::make_unique<SignedInClient>(QStringLiteral("quorvel-host-e2e-bob"));
        QCoreApplication::setApplicationName(programName);
        QVERIFY(m_bob->signIn(*m_server, "bob", "bob-pass"));
        SignedInClient &alice = *m_alice;
        SignedInClient &bob = *m_bob;
        ZK_User *bobAtAlice = alice.contacts->findUserById(2);
        ZK_User *aliceAtBob = bob.contacts->findUserById(1);
        QVERIFY(m_server->organisation().dialogKeys(1, 2).isEmpty());

        bool aliceDone = false;
        const auto aliceAsks
            = [&] { alice.crypt->getGroupKey(bobAtAlice, [&aliceDone] { aliceDone = true; }); };
        const auto bobAsks = [&] {
            return SignedInClient::await(
                [&](std::function<void()> done) { bob.crypt->getGroupKey(aliceAtBob, done); });
        };
        if (firstSave == FirstSave::Raced) {
            aliceAsks();
            QTRY_VERIFY_WITH_TIMEOUT(aliceDone, QuorvelTest::kEventWait);
            // bob's question was answered before alice's save reached the server.
            const UserRecord *bobUser = m_server->organisation().userById(2);
            const UserRecord *aliceUser = m_server->organisation().userById(1);
            m_server->script(
                "getGroupKey",
                CommandScript::replyWith({{"command", "group_key"},
                                          {"your_id", 2},
                                          {"from", 2},
                                          {"user_id", 1},
                                          {"chat_id", 0},
                                          {"group_keys", QJsonObject()},
                                          {"my_pub_key", QString::fromUtf8(bobUser->publicKey)},
                                          {"user_pub_key", QString::fromUtf8(aliceUser->publicKey)}},
                                         1));
            QVERIFY(bobAsks());
        } else {
            // alice's save goes with her link.
            const QString session = aliceSession();
            QMetaObject::Connection trap = connect(m_server.get(), &TestServer::frameReceived, this,
                                                   [&, session](const ReceivedFrame &frame) {
                                                       if (frame.command == QLatin1String("saveGroupKey"))
                                                           m_server->dropConnection(session);
                                                   });
            aliceAsks();
            QTRY_VERIFY_WITH_TIMEOUT(m_host->isLinkLost(), QuorvelTest::kEventWait);
            disconnect(trap);
            if (firstSave == FirstSave::LostBobFirst)
                QVERIFY(bobAsks());
            QVERIFY(alice.signIn(*m_server, "alice", "alice-pass"));
            QTRY_VERIFY_WITH_TIMEOUT(aliceDone, QuorvelTest::kEventWait);
            if (firstSave == FirstSave::LostAliceBackFirst)
                QVERIFY(bobAsks());
        }

        QVERIFY(bobAtAlice->groupKeys().value(0).valid);
        QCOMPARE(bobAtAlice->groupKey(0), aliceAtBob->groupKey(0));
        const QJsonObject atBob = textOver(alice, bob, 2, QStringLiteral("от Алисы"));
        QCOMPARE(opened(bob, 1, atBob), QStringLiteral("от Алисы"));
        const QJsonObject atAlice = textOver(bob, alice, 1, QStringLiteral("от Бориса"));
        QCOMPARE(opened(alice, 2, atAlice), QStringLiteral("от Бориса"));
        // Every version both hold is the same key.
        for (auto it = bobAtAlice->groupKeys().cbegin(); it != bobAtAlice->groupKeys().cend(); ++it)
            if (aliceAtBob->groupKeys().contains(it.key()))
                QCOMPARE(it->key, aliceAtBob->groupKey(it.key()));
    }

    // A request of a connection that went is never answered: once the link
    // starts over, the next pane's first page is its own.
    void pageOfLostConnectionIsNotAwaited()
    {
        SignedInClient &alice = *m_alice;
        Wnd_MsgHistory &host = *m_host;
        ZK_Chat *team = alice.contacts->findChatById(100);
        m_server->messages().addChatMessage(100, 2, hostE2eSealed(QStringLiteral("один"), kChatKey), 1);
        m_server->script(QStringLiteral("historyChatLoad"), CommandScript::ignore(1));
        m_server->clearFrames();
        host.openChat(team, true);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf(QStringLiteral("historyChatLoad")).size(), 1,
                                  QuorvelTest::kEventWait);
        host.removeGroupChat(team);
        host.forgetPendingHistory();

        host.openChat(team, true);
        QTRY_VERIFY_WITH_TIMEOUT(host.findChatIndex(team) >= 0, QuorvelTest::kEventWait);
        const ChatModel *model = host.chatPane(host.findChatIndex(team))->model();
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(model), QStringList {QStringLiteral("один")},
                                  QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!model->canLoad(), QuorvelTest::kEventWait);
    }
};

QUORVEL_TEST_MAIN(TestHostEndToEnd)
#include "tst_host_e2e.moc"
