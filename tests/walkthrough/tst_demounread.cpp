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
