// What a server may hand message search beyond what any conversation shows
// or what was asked for, over the wire to alice's whole workspace: ids, an
// author, a chat, a recipient or a key version written so that the one
// checked reader does not take them ("+9000", " 9001"); an author who is no
// member of the chat; a page far larger than asked for; one stored text
// again under new ids; a removal while the index opens; texts whose key
// never comes. The server plays the hostile part.

#include "SearchWireRig.h"

#include "CommandScript.h"
#include "HistoryWalk.h"
#include "IndexWorker.h"
#include "MessageStore.h"
#include "SignedBlock.h"

#include <QJsonArray>
#include <QtTest>

using namespace TestSupport;

class TestSearchHostile : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApplicationEngineFixture> m_application;
    SearchWireRig m_rig;

    static ZK_Chat *team() { return ContactList::getInstance()->findChatById(SearchWireRig::kChat); }
    static ZK_User *bob() { return ContactList::getInstance()->findUserById(SearchWireRig::kBob); }

    // A text item as the server stores it: in the team chat, or (dialog)
    // from bob to alice, sealed with that conversation's key.
    static QJsonObject textItem(const QString &text, bool dialog = false)
    {
        ZKBaseChat *conversation = dialog ? static_cast<ZKBaseChat *>(bob()) : team();
        return {{"type", "msg"},
                {"from", SearchWireRig::kBob},
                {"msg", SearchWireRig::sealed(text, conversation->lastGroupKey())},
                {"key_version", conversation->maxKeyVersion()}};
    }

    void plant(const QJsonObject &item, bool dialog = false)
    {
        if (!dialog) {
            m_rig.server->messages().addRawChatItem(SearchWireRig::kChat, SearchWireRig::kBob, item);
            return;
        }
        // The dialog has no history the walk would go through: its texts come live.
        const StoredMessage &stored
            = m_rig.server->messages().addRawDialogItem(SearchWireRig::kBob, SearchWireRig::kAlice, item);
        QJsonObject event = MessageStore::item(stored, SearchWireRig::kAlice);
        event.insert("command", "newmsg");
        m_rig.server->deliver(SearchWireRig::kAlice, event);
    }

    // alice signed in, her index open, the team chat's key and the dialog's with bob at hand.
    void start()
    {
        QString error;
        QVERIFY2(m_rig.startServer(&error), qPrintable(error));
        QVERIFY(m_rig.signInAlice());
        QTRY_VERIFY(m_rig.searchReady());
        QVERIFY(SignedInClient::await(
            [&](std::function<void()> done) { ZK_Crypt::getInstance()->getChatKey(team(), done, this); }));
        QVERIFY(SignedInClient::await(
            [&](std::function<void()> done) { ZK_Crypt::getInstance()->getGroupKey(bob(), done, this); }));
        QVERIFY(!team()->lastGroupKey().isEmpty() && !bob()->lastGroupKey().isEmpty());
    }

    // The index built again from the server's history, walked to the end.
    void walkAgain()
    {
        QSignalSpy indexed(&m_rig.search()->walk(), &HistoryWalk::pageToIndex);
        m_rig.search()->rebuild();
        QTRY_VERIFY_WITH_TIMEOUT(!indexed.isEmpty() && m_rig.walked(), QuorvelTest::kEventWait);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(3);
        m_application = std::make_unique<ApplicationEngineFixture>();
    }
    void cleanupTestCase() { m_application.reset(); }
    void cleanup() { m_rig.stop(); }

    // The feed read ids with the tolerant reader: a text whose id, author,
    // chat, recipient or key version no conversation takes was indexed and
    // found; so was a chat text of someone who is no member of the chat.
    void textsNoConversationShowsAreNotIndexed_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("an id with a plus sign") << false << "msg_id" << QJsonValue("+9000");
        QTest::newRow("an id with a space") << false << "msg_id" << QJsonValue(" 9001");
        QTest::newRow("an author with a plus sign") << false << "from" << QJsonValue("+2");
        QTest::newRow("an author with a space") << false << "from" << QJsonValue(" 2");
        QTest::newRow("the chat with a space") << false << "chat_id" << QJsonValue(" 100");
        QTest::newRow("a key version with a plus sign") << false << "key_version" << QJsonValue("+%1");
        QTest::newRow("a key version with a space") << false << "key_version" << QJsonValue(" %1");
        QTest::newRow("an author who is no member of the chat") << false << "from" << QJsonValue(4);
        QTest::newRow("a dialog's recipient with a plus sign") << true << "to" << QJsonValue("+1");
        QTest::newRow("a dialog's recipient with a space") << true << "to" << QJsonValue(" 1");
        QTest::newRow("a dialog's key version with a space") << true << "key_version" << QJsonValue(" %1");
    }
    void textsNoConversationShowsAreNotIndexed()
    {
        QFETCH(bool, dialog);
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        start();
        QJsonObject hostile = textItem(QStringLiteral("Подлог: ежевика"), dialog);
        // "%1": the version the conversation's texts are under, written so.
        const int version = (dialog ? static_cast<ZKBaseChat *>(bob()) : team())->maxKeyVersion();
        hostile.insert(field,
                       value.isString() ? QJsonValue(
                           value.toString().replace(QLatin1String("%1"), QString::number(version)))
                                        : value);
        plant(hostile, dialog);
        // Once the text after it is in, the hostile one has been read.
        plant(textItem(QStringLiteral("Как положено: ежевика"), dialog), dialog);
        if (dialog)
            QTRY_VERIFY_WITH_TIMEOUT(!m_rig.foundTexts(QStringLiteral("ежевика")).isEmpty(),
                                     QuorvelTest::kEventWait);
        else
            walkAgain();
        QCOMPARE(m_rig.foundTexts(QStringLiteral("ежевика")), QStringList {"Как положено: ежевика"});
    }

    // A chat text whose signed block fails was indexed by its forged words;
    // the conversation shows it as not authentic, and search now leaves it
    // out. A text whose block checks out is found as before.
    void forgedSignedTextIsNotIndexed()
    {
        start();
        const ZK_Crypt::WriteKey key {team()->lastGroupKey(), team()->maxKeyVersion()};
        const auto signedItem = [&](const QString &text, bool forged) {
            const QByteArray visible = text.toUtf8();
            QByteArray block = ZK_Crypt::signedBlockOf(visible, SearchWireRig::kBob,
                                                       SignedBlock::chatConversation(SearchWireRig::kChat),
                                                       key, TestKeys::pair(1).privatePem);
            if (forged) {
                SignedBlock::Read read = SignedBlock::decode(block);
                read.signature[3] = char(read.signature[3] ^ 1);
                block = SignedBlock::encode(read.fields, read.signature);
            }
            QJsonObject item = textItem(QString());
            item.insert("msg",
                        QString::fromLatin1(ZK_Crypt::encrypt(visible + '\0' + block, key.key,
                                                              ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
                                                .toBase64()));
            return item;
        };
        plant(signedItem(QStringLiteral("Подделка: клюква"), true));
        plant(signedItem(QStringLiteral("Подписано: клюква"), false));
        walkAgain();
        QCOMPARE(m_rig.foundTexts(QStringLiteral("клюква")), QStringList {"Подписано: клюква"});
    }

    // The walk asks for a hundred messages; a page of twenty thousand was
    // read whole on the window's thread and every text of it indexed.
    void oversizedPageTakesWhatWasAsked()
    {
        start();
        for (const QString &text : {QStringLiteral("Первая морковь"), QStringLiteral("Вторая морковь"),
                                    QStringLiteral("Третья морковь")})
            plant(textItem(text));
        QJsonArray flood;
        const QJsonObject extra = textItem(QStringLiteral("Лишнее"));
        for (int i = 0; i < 20000; ++i) {
            QJsonObject item = extra;
            item.insert("msg_id", 2000000 - i);
            item.insert("chat_id", SearchWireRig::kChat);
            item.insert("receivedtime", QDateTime::currentSecsSinceEpoch());
            flood.append(item);
        }
        m_rig.server->script(
            QStringLiteral("historyChatLoad"),
            CommandScript::replyWith(
                {{"command", "history_chat_recv"}, {"chat_id", SearchWireRig::kChat}, {"history", flood}},
                1));
        walkAgain();
        QVERIFY2(m_rig.search()->messageCount() <= 2 * HistoryWalk::kPageSize + 3,
                 qPrintable(QString::number(m_rig.search()->messageCount())));
        QCOMPARE(m_rig.foundTexts(QStringLiteral("морковь")).size(), 3);
    }

    // One stored text handed out again under new ids was indexed as often
    // as it came (30,000 copies took the folder from 4 to 86 MB).
    void copiesUnderNewIdsAddNothing()
    {
        start();
        walkAgain();
        const int before = m_rig.search()->messageCount();
        const QJsonObject original = textItem(QStringLiteral("Единственная морошка"));
        plant(original);
        QJsonObject copy = original;
        copy.insert("receivedtime", QDateTime::currentSecsSinceEpoch() - 60);
        plant(copy);
        for (int i = 0; i < 500; ++i)
            plant(copy);
        walkAgain();
        // The first and one copy: they differ in their time.
        QCOMPARE(m_rig.foundTexts(QStringLiteral("морошка")).size(), 2);
        QCOMPARE(m_rig.search()->messageCount(), before + 2);
    }

    // A removal that came while the index was opening was dropped: the
    // removed text stayed in the index and was found.
    void removalWhileOpeningIsApplied()
    {
        start();
        const StoredMessage &stored = m_rig.server->messages().addChatMessage(
            SearchWireRig::kChat, SearchWireRig::kBob,
            SearchWireRig::sealed(QStringLiteral("Удалят, пока открывается: черника"),
                                  team()->lastGroupKey()),
            team()->maxKeyVersion());
        const int removed = stored.id;
        walkAgain();
        QCOMPARE(m_rig.foundTexts(QStringLiteral("черника")).size(), 1);

        // Signed in again; bob removes the text while alice's index opens.
        m_rig.workspace.reset();
        QVERIFY(m_rig.server->messages().removeMessage(removed));
        const QJsonObject removal {{"command", "remove_chat_msg_by_id"},
                                   {"chat_id", SearchWireRig::kChat},
                                   {"msg_id", removed},
                                   {"from", SearchWireRig::kBob}};
        MessageSearch::State stateAtRemoval = MessageSearch::State::Off;
        QVERIFY(m_rig.makeWorkspace([&](MessageSearch *search) {
            // No walk: only the removal can take the text out.
            search->setWalkDelay(3600 * 1000);
            stateAtRemoval = search->state();
            SearchWireRig::link()->onTextMessageReceived(
                QString::fromUtf8(QJsonDocument(removal).toJson(QJsonDocument::Compact)));
        }));
        QCOMPARE(stateAtRemoval, MessageSearch::State::Opening);
        QTRY_VERIFY(m_rig.searchReady());
        QTRY_VERIFY(m_rig.foundTexts(QStringLiteral("черника")).isEmpty());
    }

    // Texts whose key never came held the history walk for good: nothing
    // after them was walked, and they waited in memory without bound.
    void keyThatNeverComesHoldsNothing()
    {
        start();
        plant(textItem(QStringLiteral("Под ключом, что есть: брусника")));
        QJsonObject unopenable = textItem(QStringLiteral("Под ключом, которого нет: брусника"));
        unopenable.insert("msg",
                          SearchWireRig::sealed(QStringLiteral("Под ключом, которого нет: брусника"),
                                                QByteArray(32, '\x7e')));
        unopenable.insert("key_version", 7);
        plant(unopenable);
        // The server never answers alice's requests for keys.
        m_rig.server->script(QStringLiteral("getChatKey"), CommandScript::ignore());
        m_rig.search()->setKeyWait(300);
        walkAgain();
        QCOMPARE(m_rig.foundTexts(QStringLiteral("брусника")),
                 QStringList {"Под ключом, что есть: брусника"});
    }
};

QUORVEL_TEST_MAIN(TestSearchHostile)
#include "tst_search_hostile.moc"
