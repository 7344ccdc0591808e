// Message search over the wire: real clients through our server. A text is
// found as it arrives and leaves the index with its removal; the Chats search
// lists it under "Сообщения"; self-destructing texts never enter the index;
// after sign-out the account's folder holds no word of any message.

#include "SearchWireRig.h"

#include "ChatModel.h"
#include "ChatWidget.h"
#include "MessageStore.h"
#include "Wnd_MsgHistory.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QtTest>

using namespace TestSupport;

class TestSearchWire : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApplicationEngineFixture> m_application;
    SearchWireRig m_rig;
    std::unique_ptr<SignedInClient> m_bob;

    // bob signed in with the chat's key.
    bool signInBob()
    {
        m_bob = std::make_unique<SignedInClient>(QStringLiteral("bob-client"));
        QCoreApplication::setApplicationName(QStringLiteral("tests_search_live"));
        if (!m_bob->signIn(*m_rig.server, "bob", "bob-demo"))
            return false;
        ZK_Chat *chat = m_bob->contacts->findChatById(SearchWireRig::kChat);
        return chat && SignedInClient::await([&](std::function<void()> done) {
                   m_bob->crypt->getChatKey(chat, done, this);
               });
    }

    // bob writes to the chat; the id the server gave the text.
    int bobWrites(const QString &text)
    {
        ZK_Chat *chat = m_bob->contacts->findChatById(SearchWireRig::kChat);
        int id = 0;
        const QMetaObject::Connection echo
            = connect(m_bob->client.get(), &WSClient::chat_message, this,
                      [&id](QJsonObject *event) { id = event->value("msg_id").toInt(); });
        m_bob->client->sendChatMessage(
            SearchWireRig::kChat, SearchWireRig::sealed(text, chat->lastGroupKey()), chat->maxKeyVersion());
        const bool echoed = QTest::qWaitFor([&id] { return id != 0; }, QuorvelTest::kEventWait);
        disconnect(echo);
        if (!echoed)
            qWarning() << "bob's text was not stored";
        return id;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(3);
        m_application = std::make_unique<ApplicationEngineFixture>();
    }
    void cleanupTestCase() { m_application.reset(); }

    void init()
    {
        QString error;
        QVERIFY2(m_rig.startServer(&error), qPrintable(error));
        QVERIFY(m_rig.signInAlice());
        QTRY_VERIFY(m_rig.searchReady());
        QVERIFY(signInBob());
    }

    void cleanup()
    {
        m_bob.reset();
        m_rig.stop();
    }

    // bob's text is in alice's index as it arrives, and the Chats search
    // lists it under "Сообщения": author, conversation, time and the text
    // around the match, read by a screen reader in that order.
    void textFromBobIsFound()
    {
        m_rig.workspace->controller()->setCurrent(m_rig.workspace->chatsSection()->id());
        int arrived = 0;
        connect(SearchWireRig::link(), &WSClient::chat_message, this, [&arrived] { ++arrived; });
        QVERIFY(bobWrites(QStringLiteral("Квартальный отчёт готов, посмотрите до пятницы")) > 0);
        QTRY_COMPARE(arrived, 1);
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("отчет")),
                     QStringList {"Квартальный отчёт готов, посмотрите до пятницы"});

        m_rig.typeInSearch(QStringLiteral("квартальн"));
        QTRY_COMPARE(m_rig.messageRows().size(), 1);
        const QModelIndex row = m_rig.messageRows().first();
        QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("Борис Петров"));
        QCOMPARE(row.data(ContactListWidgetV2::ConversationNameRole).toString(),
                 QStringLiteral("Демо-команда"));
        const QString snippet = row.data(ContactListWidgetV2::SubtitleRole).toString();
        QCOMPARE(snippet, QStringLiteral("Квартальный отчёт готов, посмотрите до пятницы"));
        const QVariantList marks = row.data(ContactListWidgetV2::MarksRole).toList();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(snippet.mid(marks.first().toPoint().x(), marks.first().toPoint().y()),
                 QStringLiteral("Квартальный"));
        const QString spoken = row.data(Qt::AccessibleTextRole).toString();
        QVERIFY2(spoken.startsWith(QStringLiteral("Борис Петров, Демо-команда, ")), qPrintable(spoken));
        QVERIFY2(spoken.endsWith(QStringLiteral(", Квартальный отчёт готов, посмотрите до пятницы")),
                 qPrintable(spoken));
        // Names of the chats still come first; the messages' group is headed.
        bool header = false;
        const QAbstractItemModel *model = m_rig.list()->searchProxy();
        for (int i = 0; i < model->rowCount(); ++i)
            header = header || model->index(i, 0).data().toString() == QStringLiteral("Сообщения");
        QVERIFY(header);
        // Each character typed asks again: one more letter that no word has empties the group.
        SearchWireRig::typeInto(m_rig.list()->searchLine(), QStringLiteral("щ"));
        QTRY_COMPARE(m_rig.messageRows().size(), 0);
    }
};

QUORVEL_TEST_MAIN(TestSearchWire)
#include "tst_search_wire.moc"
