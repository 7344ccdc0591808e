// The conversation host: opening conversations after their keys, pages and
// the placeholder, the relays of every pane signal, event routing with unread
// counting, handed-over keys and the fake-unread step.

#include "ChatInfoWidget.h"
#include "ChatModel.h"
#include "ChatWidget.h"
#include "HandedOverKeys.h"
#include "HostRig.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "ZKTextEdit.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace TestSupport;

namespace {

QJsonObject frameJson(const QString &frame)
{
    return QJsonDocument::fromJson(frame.section(QLatin1Char('='), 1).toUtf8()).object();
}

QStringList commandsOf(const QStringList &frames)
{
    QStringList commands;
    for (const QString &frame : frames)
        commands << frame.section(QLatin1Char('='), 0, 0);
    return commands;
}

// One relay: fires a pane's signal; the host signal that must follow.
struct Relay
{
    const char *name;
    std::function<void(UserMessageWidget *, ChatWidget *)> fire;
    QMetaMethod hostSignal;
};

const QList<Relay> &relays()
{
    using H = Wnd_MsgHistory;
    static const QList<Relay> list {
        {"dialog getHistory", [](auto *d, auto *) { emit d->getHistory(2, "7"); },
         QMetaMethod::fromSignal(&H::sgGetHistory)},
        {"dialog newMessage", [](auto *d, auto *) { emit d->newMessage(2, "x", 1); },
         QMetaMethod::fromSignal(&H::sgNewMessage)},
        {"dialog sgRemoveMsg", [](auto *d, auto *) { emit d->sgRemoveMsg(2, 5); },
         QMetaMethod::fromSignal(&H::sgRemoveDialogMsg)},
        {"dialog sgNewSDMessage", [](auto *d, auto *) { emit d->sgNewSDMessage(2, "x", 30, 1); },
         QMetaMethod::fromSignal(&H::sgNewSDMessage)},
        {"dialog sgMarkReaded", [](auto *d, auto *) { emit d->sgMarkReaded(2, {5}); },
         QMetaMethod::fromSignal(&H::sgMarkReaded)},
        {"dialog sgShowSDMessage", [](auto *d, auto *) { emit d->sgShowSDMessage(2, 5); },
         QMetaMethod::fromSignal(&H::sgShowSDMessage)},
        {"dialog sgRequestCall", [](auto *d, auto *) { emit d->sgRequestCall(2); },
         QMetaMethod::fromSignal(&H::sgRequestCall)},
        {"dialog newSendFile", [](auto *d, auto *) { emit d->newSendFile(2, {}, 1); },
         QMetaMethod::fromSignal(&H::sgSendDialogFile)},
        {"dialog sgSubscribeAccept", [](auto *d, auto *) { emit d->sgSubscribeAccept(2); },
         QMetaMethod::fromSignal(&H::sgSubscribeAccept)},
        {"dialog sgSubscribeCancel", [](auto *d, auto *) { emit d->sgSubscribeCancel(2); },
         QMetaMethod::fromSignal(&H::sgSubscribeCancel)},
        {"dialog sgDeleteHistory", [](auto *d, auto *) { emit d->sgDeleteHistory(2); },
         QMetaMethod::fromSignal(&H::sgDeleteHistory)},
        {"dialog sgMoveUserToGroup", [](auto *d, auto *) { emit d->sgMoveUserToGroup(2, 10); },
         QMetaMethod::fromSignal(&H::sgMoveUserToGroup)},
        {"dialog sgUserSubscribeRequest", [](auto *d, auto *) { emit d->sgUserSubscribeRequest(2); },
         QMetaMethod::fromSignal(&H::sgUserSubscribeRequest)},
        {"dialog sgContactDelete", [](auto *d, auto *) { emit d->sgContactDelete(2); },
         QMetaMethod::fromSignal(&H::sgContactDelete)},
        {"dialog sgRequestGK", [](auto *d, auto *) { emit d->sgRequestGK(2); },
         QMetaMethod::fromSignal(&H::sgRequestDialogGK)},
        {"dialog sgSendGKToUser", [](auto *d, auto *) { emit d->sgSendGKToUser(2, {}); },
         QMetaMethod::fromSignal(&H::sgSendDialogGKToUser)},
        {"dialog newWatchedWidget", [](auto *d, auto *) { emit d->newWatchedWidget(d); },
         QMetaMethod::fromSignal(&H::newWatchedWidget)},
        {"chat getHistory", [](auto *, auto *c) { emit c->getHistory(100, "7"); },
         QMetaMethod::fromSignal(&H::sgGetChatHistory)},
        {"chat newMessage", [](auto *, auto *c) { emit c->newMessage(100, "x", 1); },
         QMetaMethod::fromSignal(&H::sgNewChatMessage)},
        {"chat newFavoritesMessage", [](auto *, auto *c) { emit c->newFavoritesMessage(1, "x", 1); },
         QMetaMethod::fromSignal(&H::sgNewMessage)},
        {"chat sgRemoveMsg", [](auto *, auto *c) { emit c->sgRemoveMsg(100, 5); },
         QMetaMethod::fromSignal(&H::sgRemoveChatMsg)},
        {"chat sgRemoveChat", [](auto *, auto *c) { emit c->sgRemoveChat(100); },
         QMetaMethod::fromSignal(&H::sgDeleteChat)},
        {"chat sgEditChatRequest", [](auto *, auto *c) { emit c->sgEditChatRequest(c->chat()); },
         QMetaMethod::fromSignal(&H::sgEditChatRequest)},
        {"chat sgClearChat", [](auto *, auto *c) { emit c->sgClearChat(100); },
         QMetaMethod::fromSignal(&H::sgClearChat)},
        {"chat sgNewSendFile", [](auto *, auto *c) { emit c->sgNewSendFile(100, {}, 1); },
         QMetaMethod::fromSignal(&H::sgSendChatFile)},
        {"chat sgRequestGK", [](auto *, auto *c) { emit c->sgRequestGK(100); },
         QMetaMethod::fromSignal(&H::sgRequestChatGK)},
        {"chat sgSendGKToUser", [](auto *, auto *c) { emit c->sgSendGKToUser(100, 2, {}); },
         QMetaMethod::fromSignal(&H::sgSendChatGKToUser)},
        {"chat sgMarkReaded", [](auto *, auto *c) { emit c->sgMarkReaded(100, {5}); },
         QMetaMethod::fromSignal(&H::sgMarkReadedChat)},
        {"chat sgInitChatCall", [](auto *, auto *c) { emit c->sgInitChatCall(100); },
         QMetaMethod::fromSignal(&H::sgInitChatCall)},
        {"chat newWatchedWidget", [](auto *, auto *c) { emit c->newWatchedWidget(c); },
         QMetaMethod::fromSignal(&H::newWatchedWidget)},
    };
    return list;
}

} // namespace

class TestHost : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<HostRig> m_rig;

    Wnd_MsgHistory *host() const { return m_rig->host.get(); }
    QTabWidget *tabs() const { return host()->tabs(); }
    void setWindowActive(bool active)
    {
        if (active) {
            host()->show();
            host()->activateWindow();
            QApplication::setActiveWindow(host());
            QVERIFY(QTest::qWaitForWindowActive(host()));
        } else {
            QApplication::setActiveWindow(nullptr);
            QTRY_VERIFY(!QApplication::activeWindow());
        }
    }
    // A group-key answer of the server for the dialog with userId (or the chat), with one version.
    QJsonObject keyAnswer(const QString &frame, int userId, int chatId, const QByteArray &key)
    {
        return {
            {"command", "group_key"},
            {"your_id", 1},
            {"from", 1},
            {"user_id", userId},
            {"chat_id", chatId},
            {"group_keys",
             QJsonObject {
                 {"1gk",
                  QJsonObject {{"group_key",
                                QString::fromLatin1(PeerCrypto::wrapKey(key, TestKeys::pair(0).publicPem))},
                               {"gdate", 1700000000}}}}},
            {"action_id", frameJson(frame).value("action_id")}};
    }
    QJsonObject dialogEvent(const QString &command, int from, int msgId)
    {
        return {{"command", command},      {"from", from},
                {"to", from == 1 ? 2 : 1}, {"msg_id", msgId},
                {"type", "msg"},           {"msg", HostRig::seal("привет", HostRig::dialogKey())},
                {"key_version", 1},        {"receivedtime", QDateTime::currentSecsSinceEpoch()}};
    }
    QJsonObject chatEvent(const QString &command, const QJsonValue &from, int chatId, int msgId)
    {
        return {{"command", command}, {"chat_id", chatId},
                {"from", from},       {"to", 1},
                {"msg_id", msgId},    {"msg", HostRig::seal("всем", HostRig::chatKey())},
                {"key_version", 1},   {"receivedtime", QDateTime::currentSecsSinceEpoch()}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(2);
        CLDeclarations::registerMetaTypes();
    }
    void init() { m_rig = std::make_unique<HostRig>(); }
    void cleanup()
    {
        m_rig.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void placeholderRules()
    {
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(tabs()->currentWidget(), host()->placeholder());
        host()->openChat(m_rig->user(2));
        QVERIFY(host()->dialogPane(tabs()->currentIndex()));
        host()->onPressEscape();
        QCOMPARE(tabs()->currentWidget(), host()->placeholder());

        host()->openChat(m_rig->chat(100));
        QVERIFY(host()->chatPane(tabs()->currentIndex()));
        host()->removeGroupChat(m_rig->chat(100));
        QCOMPARE(tabs()->currentWidget(), host()->placeholder());
        QCOMPARE(host()->findChatIndex(m_rig->chat(100)), -1);

        host()->openChat(m_rig->user(3));
        host()->contactDelete(m_rig->user(3));
        QCOMPARE(tabs()->currentWidget(), host()->placeholder());
        QCOMPARE(tabs()->count(), 2);

        const QPointer<UserMessageWidget> before = host()->dialogPane(host()->findUserIndex(m_rig->user(2)));
        host()->openChat(m_rig->chat(101));
        host()->clearAllHistoty();
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(tabs()->currentWidget(), host()->placeholder());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(before.isNull());
        host()->openChat(m_rig->user(2));
        QCOMPARE(tabs()->count(), 2);
    }

    // Dialog pages are found by contact id, chat pages by the chat object.
    void onePagePerContactId()
    {
        ZK_User twin(QJsonObject {{"id", 2}, {"name", "Борис"}});
        twin.setGroupKey(1, {QDateTime::currentDateTime(), true, HostRig::dialogKey()});
        host()->openChat(m_rig->user(2));
        host()->openChat(&twin);
        QCOMPARE(tabs()->count(), 2);

        ZK_Chat twinChat(QJsonObject {{"id", 100}, {"name", "С Борисом"}, {"owner", 1}},
                         m_rig->contacts.get());
        twinChat.setGroupKey(1, {QDateTime::currentDateTime(), true, HostRig::chatKey()});
        host()->openChat(m_rig->chat(100));
        host()->openChat(&twinChat);
        QCOMPARE(tabs()->count(), 4);
        host()->removeGroupChat(&twinChat);
    }

    void resetReloadsTheHistory()
    {
        QSignalSpy history(host(), &Wnd_MsgHistory::sgGetHistory);
        host()->openChat(m_rig->user(2));
        QTRY_COMPARE(history.count(), 1);
        host()->openChat(m_rig->user(2));
        QCoreApplication::processEvents();
        QCOMPARE(history.count(), 1);
        host()->openChat(m_rig->user(2), true);
        QTRY_COMPARE(history.count(), 2);
    }

    void emptyKeyTableAsksFirst()
    {
        ZK_User *carol = m_rig->user(3);
        carol->setGroupKeys({});
        host()->openChat(carol);
        QCOMPARE(commandsOf(m_rig->frames), QStringList({"getGroupKey"}));
        QCOMPARE(tabs()->count(), 1);
        host()->openChat(carol);
        QCOMPARE(commandsOf(m_rig->frames).count("getGroupKey"), 2);

        QJsonObject answer = keyAnswer(m_rig->frames.first(), 3, 0, HostRig::dialogKey());
        m_rig->crypt->gotGroupKey(&answer);
        // The pane is built in a turn of its own, after the answer's.
        QTRY_COMPARE(tabs()->count(), 2);
        QCOMPARE(host()->dialogPane(tabs()->currentIndex())->peerId(), 3);
        answer = keyAnswer(m_rig->frames.at(1), 3, 0, HostRig::dialogKey());
        m_rig->crypt->gotGroupKey(&answer);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(tabs()->count(), 2);
    }

    // Guards against a key answer reaching a host or record that is gone.
    void keyAnswerAfterTheHostOrRecordWent()
    {
        ZK_Chat *chat = m_rig->chat(101);
        chat->setGroupKeys({});
        host()->openChat(chat);
        const QString frame = m_rig->frames.last();
        m_rig->host.reset();
        QJsonObject answer = keyAnswer(frame, 0, 101, HostRig::chatKey());
        m_rig->crypt->gotGroupKey(&answer);

        m_rig = std::make_unique<HostRig>();
        m_rig->user(3)->setGroupKeys({});
        host()->openChat(m_rig->user(3));
        answer = keyAnswer(m_rig->frames.last(), 3, 0, HostRig::dialogKey());
        m_rig->contacts->loadContactList(StoreFixture::contactList({StoreFixture::user(1, "Я", "authed")}),
                                         1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_rig->crypt->gotGroupKey(&answer);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(tabs()->count(), 1);

        // The record goes after its key came, before the pane's turn.
        m_rig = std::make_unique<HostRig>();
        m_rig->user(3)->setGroupKeys({});
        host()->openChat(m_rig->user(3));
        answer = keyAnswer(m_rig->frames.last(), 3, 0, HostRig::dialogKey());
        m_rig->crypt->gotGroupKey(&answer);
        m_rig->contacts->loadContactList(StoreFixture::contactList({StoreFixture::user(1, "Я", "authed")}),
                                         1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(tabs()->count(), 1);
    }

    void openingAChatClosesItsInformation()
    {
        host()->openChatInfo(m_rig->chat(100));
        ChatWidget *pane = host()->chatPane(tabs()->currentIndex());
        QVERIFY(pane);
        QVERIFY(!pane->infoPanel()->isHidden());
        host()->openChat(m_rig->chat(100));
        QVERIFY(pane->infoPanel()->isHidden());
    }

    void relaysEveryPaneSignal_data()
    {
        QTest::addColumn<int>("row");
        for (int row = 0; row < relays().size(); ++row)
            QTest::newRow(relays().at(row).name) << row;
    }
    void relaysEveryPaneSignal()
    {
        QFETCH(int, row);
        host()->openChat(m_rig->user(2));
        host()->openChat(m_rig->chat(100));
        auto *dialog = host()->dialogPane(host()->findUserIndex(m_rig->user(2)));
        auto *chat = host()->chatPane(host()->findChatIndex(m_rig->chat(100)));
        const Relay &relay = relays().at(row);
        QSignalSpy spy(host(), QByteArray("2" + relay.hostSignal.methodSignature()).constData());
        QVERIFY(spy.isValid());
        relay.fire(dialog, chat);
        QCOMPARE(spy.count(), 1);
    }

    void routing_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<int>("chatId");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("unread");
        // 1 read mark sent, 0 sent only once the page is seen, -1 never sent
        QTest::addColumn<int>("marked");

        QTest::newRow("newmsg on view")
            << true << "newmsg" << QVariant(2) << 0 << "current" << true << 0 << 1;
        QTest::newRow("newmsg, window inactive")
            << true << "newmsg" << QVariant(2) << 0 << "current" << false << 1 << 0;
        QTest::newRow("newmsg, page not current")
            << true << "newmsg" << QVariant(2) << 0 << "open" << true << 1 << 0;
        QTest::newRow("newmsg, no page") << true << "newmsg" << QVariant(2) << 0 << "none" << true << 1 << -1;
        // The user's own message is nobody's unread one.
        QTest::newRow("newmsg from the user")
            << true << "newmsg" << QVariant(1) << 0 << "open" << true << 0 << -1;
        // The server counts it; it is reported read as it comes.
        QTest::newRow("call_invite is never counted")
            << true << "call_invite" << QVariant(2) << 0 << "none" << true << 0 << 1;
        QTest::newRow("missing_call counts")
            << true << "missing_call" << QVariant(2) << 0 << "none" << true << 1 << -1;
        // An open pane shows the request at once (it used to wait for a reopening).
        QTest::newRow("subscribe_request counts and reaches the open pane")
            << true << "subscribe_request" << QVariant(2) << 0 << "current" << false << 1 << 0;
        QTest::newRow("chat_msg on view")
            << false << "chat_msg" << QVariant(2) << 100 << "current" << true << 0 << 1;
        QTest::newRow("chat_msg, window inactive")
            << false << "chat_msg" << QVariant(2) << 100 << "current" << false << 1 << 0;
        QTest::newRow("chat_msg, page not current")
            << false << "chat_msg" << QVariant(2) << 100 << "open" << true << 1 << 0;
        QTest::newRow("chat_msg from the user")
            << false << "chat_msg" << QVariant(1) << 100 << "none" << true << 0 << -1;
        // An id is a whole number or its plain digits (Json::toId): the user's own.
        QTest::newRow("chat_msg whose from is the user's id as text")
            << false << "chat_msg" << QVariant("1") << 100 << "none" << true << 0 << -1;
        QTest::newRow("chat_msg whose from is no id")
            << false << "chat_msg" << QVariant("01") << 100 << "none" << true << 1 << -1;
        QTest::newRow("chat_msg of an unknown chat")
            << false << "chat_msg" << QVariant(2) << 999 << "none" << true << 0 << -1;
        QTest::newRow("chat_msg with chat_id 0")
            << false << "chat_msg" << QVariant(2) << 0 << "none" << true << 0 << -1;
    }
    void routing()
    {
        QFETCH(bool, dialog);
        QFETCH(QString, command);
        QFETCH(QVariant, from);
        QFETCH(int, chatId);
        QFETCH(QString, page);
        QFETCH(bool, active);
        QFETCH(int, unread);
        QFETCH(int, marked);

        host()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host()));
        ZKBaseChat *record = dialog ? static_cast<ZKBaseChat *>(m_rig->user(2))
                                    : static_cast<ZKBaseChat *>(m_rig->chat(100));
        if (page != "none")
            host()->openChat(record);
        if (page == "open")
            host()->onPressEscape();
        setWindowActive(active);
        QTest::qWait(20);

        QSignalSpy total(m_rig->contacts.get(), &ContactList::sgUpdateUnread);
        QSignalSpy dialogMarks(host(), &Wnd_MsgHistory::sgMarkReaded);
        QSignalSpy chatMarks(host(), &Wnd_MsgHistory::sgMarkReadedChat);
        const int msgId = 7001;
        QJsonObject event = dialog ? dialogEvent(command, from.toInt(), msgId)
                                   : chatEvent(command, QJsonValue::fromVariant(from), chatId, msgId);
        if (command == "newmsg" || command == "missing_call" || command == "call_invite")
            host()->messageReceived(&event);
        else if (command == "subscribe_request")
            host()->subscribeRequest(&event);
        else
            host()->chatMessageReceived(&event);

        QCOMPARE(record->unreadCount(), unread);
        QCOMPARE(m_rig->user(3)->unreadCount() + m_rig->chat(101)->unreadCount(), 0);
        QCOMPARE(total.count(), unread == 0 ? 1 : 2);
        // The ids of the read marks sent so far.
        const auto sent = [&] {
            QList<int> ids;
            for (const QList<QVariant> &marks : dialog ? dialogMarks : chatMarks)
                ids += marks.value(1).value<QList<int>>();
            return ids;
        };
        if (marked == 1) {
            QTRY_COMPARE(sent(), QList<int>({msgId}));
            return;
        }
        QTest::qWait(50);
        QVERIFY(sent().isEmpty());
        if (marked == 0) {
            // Read once its row is seen: the page current in the active window.
            setWindowActive(true);
            host()->openChat(record);
            QTRY_COMPARE(sent(), QList<int>({msgId}));
        }
    }

    void aSenderWhoIsNoMemberYetJoinsTheChat()
    {
        ZK_Chat *chat = m_rig->chat(100);
        QCOMPARE(chat->members().size(), 2);
        QJsonObject event = chatEvent("chat_msg", 3, 100, 9);
        host()->chatMessageReceived(&event);
        QCOMPARE(chat->members().size(), 3);
        QCOMPARE(chat->members().last()->id(), 3);
        host()->chatMessageReceived(&event);
        QCOMPARE(chat->members().size(), 3);
    }

    // Read marks wait while the host is hidden and go out when the window becomes active.
    void marksWaitUntilTheHostIsSeen()
    {
        host()->openChat(m_rig->user(2));
        QJsonObject event = dialogEvent("newmsg", 2, 55);
        host()->messageReceived(&event);
        QCOMPARE(m_rig->user(2)->unreadCount(), 1);
        QSignalSpy marks(host(), &Wnd_MsgHistory::sgMarkReaded);
        setWindowActive(true);
        host()->activeChatSection();
        QCOMPARE(marks.count(), 1);
        QCOMPARE(marks.first().at(1).value<QList<int>>(), QList<int>({55}));
    }

    void specialEvents()
    {
        QSignalSpy total(m_rig->contacts.get(), &ContactList::sgUpdateUnread);
        QJsonObject strangers {{"command", "subscribe_accepted"}, {"from", 2}, {"to", 3}, {"msg_id", 1}};
        host()->subscribeAccepted(&strangers);
        QCOMPARE(total.count(), 0);

        ZK_User *guest = m_rig->user(4);
        QJsonObject accepted {{"command", "subscribe_accepted"}, {"from", 4}, {"to", 1}, {"msg_id", 2}};
        host()->subscribeAccepted(&accepted);
        QCOMPARE(guest->authType(), CLDeclarations::Authed);
        QCOMPARE(guest->unreadCount(), 1);

        ZK_User *bob = m_rig->user(2);
        bob->setLastMessageTime(QDateTime::currentDateTime());
        QJsonObject byOther {{"command", "history_deleted"}, {"from", 2}, {"user_id", 2}};
        host()->historyDeleted(&byOther);
        QVERIFY(bob->lastMessageTime().isValid());
        QJsonObject byMe {{"command", "history_deleted"}, {"from", 1}, {"user_id", 2}};
        host()->historyDeleted(&byMe);
        QVERIFY(bob->lastMessageTime().isNull());

        total.clear();
        QJsonObject noIds {{"command", "chat.messages.wasRead"},
                           {"payload", QJsonObject {{"user_id", 2}, {"msg_ids", QJsonArray()}}}};
        host()->markMessagesAsRead(&noIds);
        QJsonObject textUser {{"command", "chat.messages.wasRead"},
                              {"payload", QJsonObject {{"user_id", "2"}, {"msg_ids", QJsonArray {1}}}}};
        host()->markMessagesAsRead(&textUser);
        QCOMPARE(total.count(), 0);
    }

    void chatHistoryClearedTakesNumberOrText_data()
    {
        QTest::addColumn<QJsonValue>("chatId");
        QTest::newRow("number") << QJsonValue(100);
        QTest::newRow("text") << QJsonValue("100");
    }
    void chatHistoryClearedTakesNumberOrText()
    {
        QFETCH(QJsonValue, chatId);
        host()->openChat(m_rig->chat(100));
        ChatWidget *pane = host()->chatPane(tabs()->currentIndex());
        QJsonObject message = chatEvent("chat_msg", 2, 100, 31);
        host()->chatMessageReceived(&message);
        QTRY_VERIFY(pane->model()->rowCount() > 0);
        QJsonObject cleared {{"command", "chat_history_cleared"}, {"chat_id", chatId}};
        host()->chatHistoryCleared(&cleared);
        QCOMPARE(pane->model()->rowCount(), 0);
    }

    void chatRemovedByTheServer()
    {
        host()->openChat(m_rig->chat(101));
        QSignalSpy redraw(host(), &Wnd_MsgHistory::redrawContactList);
        QJsonObject removed {{"command", "chat_removed"}, {"chat_id", "101"}};
        host()->chatRemoved(&removed);
        QCOMPARE(redraw.count(), 1);
        QCOMPARE(m_rig->contacts->findChatById(101), nullptr);
        QCOMPARE(tabs()->currentWidget(), host()->placeholder());
    }

    // The editor's "text too long" notice is open when the server removes the
    // chat: the page goes with its editor, and closing the notice afterwards
    // touches neither.
    void chatRemovedWhileTheEditorsNoticeIsOpen()
    {
        host()->show();
        host()->openChat(m_rig->chat(100));
        ChatWidget *pane = host()->chatPane(tabs()->currentIndex());
        QVERIFY(pane);
        QPointer<ZKTextEdit> editor = pane->findChild<ZKTextEdit *>(QStringLiteral("text_field"));
        QVERIFY(editor);
        QPointer<QMessageBox> notice;
        bool answered = false;
        // Acts wherever the notice is seen: at once, or inside a box that waits.
        QTimer watcher;
        watcher.setInterval(5);
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (answered)
                return;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (!box || !box->isVisible())
                    continue;
                notice = box;
                QJsonObject removed {{"command", "chat_removed"}, {"chat_id", 100}};
                host()->chatRemoved(&removed);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                answered = true;
                return;
            }
        });
        watcher.start();
        editor->setPlainText(QString(ZKTextEdit::kMaxTextLength + 1, QLatin1Char('x')));
        QTRY_VERIFY(answered);
        QTRY_VERIFY(!notice);
        QVERIFY(!editor);
        QCOMPARE(tabs()->currentWidget(), host()->placeholder());
        QCOMPARE(m_rig->contacts->findChatById(100), nullptr);
    }

    void handedOverKeys_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("forMe");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("rebuilt");

        QTest::newRow("dialog, no page: stored") << true << "none" << true << true << false;
        QTest::newRow("dialog, current page: rebuilt, still current")
            << true << "current" << true << true << true;
        QTest::newRow("dialog, page not current: rebuilt") << true << "open" << true << true << true;
        QTest::newRow("dialog, another member's copy") << true << "current" << false << false << false;
        QTest::newRow("chat, no page: stored") << false << "none" << true << true << false;
        QTest::newRow("chat, current page: rebuilt, still current")
            << false << "current" << true << true << true;
        QTest::newRow("chat, another member's copy") << false << "current" << false << false << false;
    }
    void handedOverKeys()
    {
        QFETCH(bool, dialog);
        QFETCH(QString, page);
        QFETCH(bool, forMe);
        QFETCH(bool, stored);
        QFETCH(bool, rebuilt);

        ZKBaseChat *record = dialog ? static_cast<ZKBaseChat *>(m_rig->user(2))
                                    : static_cast<ZKBaseChat *>(m_rig->chat(100));
        if (page != "none")
            host()->openChat(record);
        if (page == "open")
            host()->onPressEscape();
        const int before
            = dialog ? host()->findUserIndex(m_rig->user(2)) : host()->findChatIndex(m_rig->chat(100));
        QPointer<QWidget> pane = before >= 0 ? tabs()->widget(before) : nullptr;

        const QByteArray newKey(32, '\x77');
        const QJsonObject keys {{"2",
                                 QJsonObject {{"date", 1700000000},
                                              {"key",
                                               QString::fromLatin1(PeerCrypto::wrapKey(
                                                   newKey, TestKeys::pair(forMe ? 0 : 1).publicPem))}}}};
        QJsonObject event {{"command", dialog ? "gk_sent" : "chat_gk_sent"},
                           {"from", 2},
                           {"to", 1},
                           {"chat_id", dialog ? 0 : 100},
                           {"msg_id", 80},
                           {"keys", keys}};
        // The keys are unwrapped on the crypto service's worker.
        QSignalSpy applied(host()->handedOverKeys(), &HandedOverKeys::applied);
        if (dialog)
            host()->sendGKMsg(&event);
        else
            host()->sendChatGKmsg(&event);
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 1, QuorvelTest::kEventWait);

        QCOMPARE(record->groupKey(2) == newKey, stored);
        // A hand-over only adds: the held version stays.
        QVERIFY(record->groupKeys().value(1).valid);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (page == "none")
            return;
        QCOMPARE(pane.isNull(), rebuilt);
        const int after
            = dialog ? host()->findUserIndex(m_rig->user(2)) : host()->findChatIndex(m_rig->chat(100));
        if (page == "current") {
            QVERIFY(after >= 0);
            QCOMPARE(tabs()->currentIndex(), after);
        } else if (rebuilt) {
            QCOMPARE(after, -1);
        }
    }

    void ownHandOverShowsARow()
    {
        host()->openChat(m_rig->user(2));
        UserMessageWidget *pane = host()->dialogPane(tabs()->currentIndex());
        const int rows = pane->model()->rowCount();
        QJsonObject event {{"command", "gk_sent"},
                           {"from", 1},
                           {"to", 2},
                           {"msg_id", 81},
                           {"receivedtime", QDateTime::currentSecsSinceEpoch()},
                           {"keys", QJsonObject()}};
        host()->sendGKMsg(&event);
        QVERIFY(pane->model()->rowCount() > rows);
        QCOMPARE(m_rig->user(2)->groupKey(1), HostRig::dialogKey());
    }

    // A counted system event takes its count back when read; one seen at once is not monitored.
    void fakeUnreadThroughTheHost()
    {
        host()->show();
        host()->openChat(m_rig->user(2));
        host()->onPressEscape();
        QJsonObject deleted {{"command", "contact_delete"},
                             {"msg", "user"},
                             {"from", 2},
                             {"to", 1},
                             {"msg_id", 91},
                             {"receivedtime", QDateTime::currentSecsSinceEpoch()}};
        host()->contactDeletedMsg(&deleted);
        QCOMPARE(m_rig->user(2)->unreadCount(), 1);
        QVERIFY(host()->fakeUnreadMonitor().contains(91));
        setWindowActive(true);
        host()->openChat(m_rig->user(2));
        QCOMPARE(m_rig->user(2)->unreadCount(), 0);
        QVERIFY(!host()->fakeUnreadMonitor().contains(91));

        QJsonObject accepted {{"command", "subscribe_accepted"}, {"from", 2}, {"to", 1}, {"msg_id", 92}};
        host()->subscribeAccepted(&accepted);
        QCOMPARE(m_rig->user(2)->unreadCount(), 0);
        QVERIFY(!host()->fakeUnreadMonitor().contains(92));
    }
};

QUORVEL_TEST_MAIN(TestHost)
#include "tst_host.moc"
