// The demo's unread counts: the unread messages of the demo chat are its
// newest, and "mark as read" (an empty id list) reads the whole conversation.

#include "DemoHistory.h"
#include "DemoOrganisation.h"
#include "DemoVault.h"
#include "MessageStore.h"
#include "RawClient.h"
#include "TestRunner.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;

class TestDemoUnread : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    int m_alice = 0;
    int m_carol = 0;

private Q_SLOTS:
    void init()
    {
        QString error;
        m_server = TestServer::started(DemoOrganisation::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        // As the demo server starts: alice's key pair comes with her vault.
        QVERIFY(DemoVault::seed(*m_server, QStringLiteral("alice"), QStringLiteral("alice-demo")));
        QVERIFY(DemoHistory::seed(*m_server, 100, QStringLiteral("alice"), QStringLiteral("carol")));
        m_alice = m_server->organisation().userByLogin(QStringLiteral("alice"))->id;
        m_carol = m_server->organisation().userByLogin(QStringLiteral("carol"))->id;
    }
    void cleanup() { m_server.reset(); }

    // The chat's first messages, made before its long history, count as read
    // like the rest: the unread ones are the few newest, on the first page.
    void demoChatUnreadAreTheNewest()
    {
        const MessageStore &messages = m_server->messages();
        const int unread = messages.unreadChat(m_alice, 100);
        QVERIFY(unread > 0);
        const QList<StoredMessage> newest = messages.chatHistory(100, 0, 10, m_alice);
        int unreadOnFirstPage = 0;
        for (const StoredMessage &message : newest) {
            if (message.from != m_alice && !message.readers.contains(m_alice))
                ++unreadOnFirstPage;
        }
        QCOMPARE(unreadOnFirstPage, unread);
    }

    // The demo dialog shows a missed call: the newest rows alice has not
    // read are the call carol made a few minutes ago and her last message.
    void demoDialogUnreadIsAMissedCall()
    {
        const MessageStore &messages = m_server->messages();
        QCOMPARE(messages.unreadDialog(m_alice, m_carol), 2);
        QStringList unreadTypes;
        for (const StoredMessage &message : messages.dialogHistory(m_alice, m_carol, 0, 10)) {
            if (message.from == m_carol && !message.readers.contains(m_alice))
                unreadTypes.prepend(message.type);
        }
        QCOMPARE(unreadTypes, QStringList({"missing_call", "msg_sd"}));
    }

    // The chat's first messages, made before its long history, are dated
    // before it too: every page reads in date order, oldest message first.
    void demoHistoriesInDateOrder_data()
    {
        QTest::addColumn<bool>("chat");
        QTest::newRow("group chat") << true;
        QTest::newRow("dialog") << false;
    }
    void demoHistoriesInDateOrder()
    {
        QFETCH(bool, chat);
        const MessageStore &messages = m_server->messages();
        QList<StoredMessage> all; // newest first
        for (int before = 0;;) {
            const QList<StoredMessage> page = chat ? messages.chatHistory(100, before, 0, m_alice)
                                                   : messages.dialogHistory(m_alice, m_carol, before, 0);
            if (page.isEmpty())
                break;
            all += page;
            before = page.last().id;
        }
        QVERIFY(all.size() > 3000);
        const auto timeOf = [this](const StoredMessage &message) {
            return MessageStore::item(message, m_alice)
                .value(QStringLiteral("receivedtime"))
                .toVariant()
                .toLongLong();
        };
        for (int i = 1; i < all.size(); ++i) {
            QVERIFY2(timeOf(all.at(i)) <= timeOf(all.at(i - 1)),
                     qPrintable(QStringLiteral("message %1 is dated after the newer %2")
                                    .arg(all.at(i).id)
                                    .arg(all.at(i - 1).id)));
        }
        // The oldest is not from today: the history spans days.
        QVERIFY(QDateTime::fromSecsSinceEpoch(timeOf(all.last())).date() < QDate::currentDate());
    }

    void emptyListReadsTheWholeConversation_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("idKey");
        QTest::addColumn<bool>("chat");
        QTest::newRow("group chat") << QStringLiteral("sendReadedChat") << QStringLiteral("chat_id") << true;
        QTest::newRow("dialog") << QStringLiteral("sendReaded") << QStringLiteral("user_id") << false;
    }

    void emptyListReadsTheWholeConversation()
    {
        QFETCH(QString, command);
        QFETCH(QString, idKey);
        QFETCH(bool, chat);
        const MessageStore &messages = m_server->messages();
        const int id = chat ? 100 : m_carol;
        const auto unread = [&] {
            return chat ? messages.unreadChat(m_alice, 100) : messages.unreadDialog(m_alice, m_carol);
        };
        QVERIFY(unread() > 0);
        RawClient alice;
        QVERIFY(alice.signIn(m_server->url(), QStringLiteral("s-alice"), QStringLiteral("alice"),
                             QStringLiteral("alice-demo")));
        // No ids: all of them.
        alice.send(command, {{idKey, id}, {QStringLiteral("msg_ids"), QJsonArray()}});
        const QJsonObject update = alice.take(QStringLiteral("unread_updated"));
        QCOMPARE(update.value(QStringLiteral("id")).toInt(), id);
        QCOMPARE(update.value(QStringLiteral("count")).toInt(), 0);
        QCOMPARE(unread(), 0);
    }
};

QUORVEL_TEST_MAIN(TestDemoUnread)
#include "tst_demounread.moc"
