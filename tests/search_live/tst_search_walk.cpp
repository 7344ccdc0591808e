// Message search over the wire, the walk: alice's workspace reads the
// demo's whole history (a 3,000-message chat begun a month ago); last month's
// decision is found and opens at its place; the walk resumes where it
// stopped after a restart of the client or of the server; a damaged index and
// one of an earlier format are found and built again.

#include "SearchWireRig.h"

#include "ChatModel.h"
#include "ChatView.h"
#include "DemoHistory.h"
#include "FoundMessageMark.h"
#include "HistoryCursor.h"
#include "IndexWorker.h"
#include "SearchSettings.h"
#include "Settings.h"

#include <QtTest>

#include <sqlite3.h>

using namespace TestSupport;

namespace {

const ConversationRef kDemoChat {ConversationRef::Kind::Chat, SearchWireRig::kChat};

// The "msg_id" of every page request of the walk (pages of 100) for the chat
// among frames, in order; -1 for the newest page.
QList<int> walkRequests(const QList<ReceivedFrame> &frames, int chatId)
{
    QList<int> befores;
    for (const ReceivedFrame &frame : frames) {
        if (frame.json.value("chat_id").toInt() != chatId || frame.json.value("count").toInt() != 100)
            continue;
        const QJsonValue before = frame.json.value("msg_id");
        befores << (before.isUndefined() ? -1 : before.toString().toInt());
    }
    return befores;
}

} // namespace

class TestSearchWalk : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApplicationEngineFixture> m_application;
    SearchWireRig m_rig;

    void start()
    {
        QString error;
        QVERIFY2(m_rig.startServer(&error), qPrintable(error));
        QVERIFY(DemoHistory::seed(*m_rig.server, SearchWireRig::kChat, QStringLiteral("alice"),
                                  QStringLiteral("carol")));
        QVERIFY(m_rig.signInAlice());
        QTRY_VERIFY(m_rig.searchReady());
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(3);
        m_application = std::make_unique<ApplicationEngineFixture>();
    }
    void cleanupTestCase() { m_application.reset(); }

    void cleanup()
    {
        m_rig.stop();
        QuorvelSettings::Settings::getInstance()->remove(SearchSettings::kIndexEnabledKey);
    }

    // The walk reads the demo's whole history: last month's decision is
    // found. A client that goes and a server that restarts in the middle of
    // the walk cost no page twice: the walk goes on where it was.
    void walkFindsLastMonthAndResumes()
    {
        start();
        // Stopped in the middle of the chat (a few pages in).
        QTRY_VERIFY(m_rig.search()->walk().stateOf(kDemoChat).coveredOldest > 0
                    && m_rig.search()->walk().stateOf(kDemoChat).isStarted()
                    && m_rig.search()->messageCount() > 500);
        const int stoppedAt = m_rig.search()->walk().stateOf(kDemoChat).coveredOldest;
        m_rig.workspace.reset();
        const int before
            = walkRequests(m_rig.server->framesOf("historyChatLoad"), SearchWireRig::kChat).size();
        QVERIFY(before > 0);

        // The client again: the walk starts where the index says it stopped.
        QVERIFY(m_rig.makeWorkspace());
        QTRY_VERIFY(m_rig.searchReady());
        int resumedFrom = m_rig.search()->walk().stateOf(kDemoChat).coveredOldest;
        QVERIFY(resumedFrom > 0);
        QTRY_VERIFY(walkRequests(m_rig.server->framesOf("historyChatLoad"), SearchWireRig::kChat).size()
                    > before + 2);
        QList<int> after
            = walkRequests(m_rig.server->framesOf("historyChatLoad"), SearchWireRig::kChat).mid(before);
        QVERIFY(after.count(-1) <= 1);
        after.removeAll(-1);
        // The first page asked for is the one below where the walk stood when the client went (the walk
        // may have taken it by the time resumedFrom was read): not the newest, not one it had covered.
        QVERIFY2(after.first() >= resumedFrom && after.first() <= stoppedAt,
                 qPrintable(QStringLiteral("%1 (stopped at %2, resumed from %3)")
                                .arg(after.first())
                                .arg(stoppedAt)
                                .arg(resumedFrom)));

        // The server restarts in the middle; the client signs in again and the walk goes on.
        const int beforeRestart
            = walkRequests(m_rig.server->framesOf("historyChatLoad"), SearchWireRig::kChat).size();
        QString error;
        QVERIFY2(m_rig.server->restart(&error), qPrintable(error));
        QSignalSpy auth(SearchWireRig::link(), &WSClient::auth);
        QTRY_VERIFY(!SearchWireRig::link()->isLinkOpen());
        SearchWireRig::link()->start(m_rig.server->address());
        QVERIFY(auth.wait(QuorvelTest::kEventWait));
        QSignalSpy back(SearchWireRig::link(), &WSClient::contactListReceived);
        SearchWireRig::link()->sendFakeRelogin();
        QVERIFY(back.wait(QuorvelTest::kEventWait));
        resumedFrom = m_rig.search()->walk().stateOf(kDemoChat).coveredOldest;
        QTRY_VERIFY(m_rig.walked());
        after = walkRequests(m_rig.server->framesOf("historyChatLoad"), SearchWireRig::kChat)
                    .mid(beforeRestart);
        after.removeAll(-1);
        for (const int requested : qAsConst(after))
            QVERIFY2(resumedFrom == 0 || requested <= resumedFrom, qPrintable(QString::number(requested)));

        // The whole history is in: the decision of a month ago, and both long conversations.
        QVERIFY(m_rig.search()->messageCount() > 5900);
        const QStringList decision = m_rig.foundTexts(DemoHistory::decisionWords());
        QCOMPARE(decision.size(), 1);
        QVERIFY(decision.first().startsWith(QStringLiteral("Решили на встрече")));
        QCOMPARE(
            m_rig.foundTexts(QStringLiteral("\"подготовку пилота\""), SearchScope::within(kDemoChat)).size(),
            1);

        // Typed in Chats and opened with the keyboard: the chat opens at the
        // month-old message, with what came after it and what came before.
        m_rig.openHit(DemoHistory::decisionWords());
        ChatWidget *pane = m_rig.chatPane();
        QVERIFY(pane);
        const int decisionId = m_rig.find(DemoHistory::decisionWords()).hits.value(0).message.messageId;
        QVERIFY(decisionId > 0);
        QTRY_VERIFY(pane->model()->contains(decisionId));
        QTRY_VERIFY(pane->model()->oldestNumberedId() < decisionId);
        QVERIFY(pane->model()->newestNumberedId() > decisionId + 3000);
        QTRY_VERIFY(FoundMessageMark::of(pane->view()));
        QCOMPARE(FoundMessageMark::of(pane->view())->messageId(), decisionId);
        QTRY_VERIFY(FoundMessageMark::of(pane->view())->isVisible());
        HistoryCursor *cursor = pane->view()->cursor();
        QCOMPARE(cursor->current(), pane->model()->record(decisionId));
        QVERIFY(cursor->hasFocus());
        QTRY_VERIFY(cursor->isInSight(cursor->current()));
        // Scrolling on works as usual: the history has nothing older to wait for, the newest is there.
        QTRY_VERIFY(!pane->model()->isLoading());
    }

    // A damaged index is found, deleted and built again, and that is said once.
    void damagedIndexIsRebuilt()
    {
        start();
        QTRY_VERIFY(m_rig.walked());
        const QString path = IndexWorker::indexPath(m_rig.search()->folder());
        m_rig.workspace.reset();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The second half overwritten: what the walk stored last (the oldest
        // messages, last month's decision among them) is there.
        const qint64 half = file.size() / 2;
        QVERIFY(file.seek(half));
        QCOMPARE(file.write(QByteArray(int(file.size() - half), '\x5a')), file.size() - half);
        file.close();

        QStringList notices;
        QVERIFY(m_rig.makeWorkspace([&notices, this](MessageSearch *search) {
            connect(search, &MessageSearch::notice, this,
                    [&notices](const QString &text) { notices << text; });
        }));
        // The damage shows at opening or at the first search that meets it.
        QTRY_VERIFY(m_rig.searchReady() && (m_rig.find(DemoHistory::decisionWords()), !notices.isEmpty()));
        QTRY_VERIFY(m_rig.walked());
        QCOMPARE(m_rig.foundTexts(DemoHistory::decisionWords()).size(), 1);
        QCOMPARE(notices, QStringList {"Индекс поиска был повреждён и строится заново."});
        QCOMPARE(m_rig.search()->stateText(),
                 QStringLiteral("Индекс поиска был повреждён и строится заново."));
    }

    // An index an earlier version wrote, with tables of its own, is deleted
    // and built again by the walk; nothing of it stays, and it is no damage
    // to tell the person of.
    void earlierFormatIsRebuilt()
    {
        start();
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.walked(), 60000);
        const QString path = IndexWorker::indexPath(m_rig.search()->folder());
        m_rig.workspace.reset();
        QVERIFY(MessageIndex::removeFiles(path));
        const QByteArray marker("left by the earlier format");
        sqlite3 *database = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &database), SQLITE_OK);
        const QByteArray sql
            = "CREATE TABLE meta(name TEXT PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;"
              "CREATE TABLE conversation(tag INTEGER PRIMARY KEY, data BLOB NOT NULL);"
              "CREATE TABLE body(row INTEGER PRIMARY KEY, ref INTEGER NOT NULL UNIQUE, data BLOB NOT NULL);"
              "CREATE VIRTUAL TABLE terms USING fts5(t, content='', detail=none, columnsize=0, "
              "tokenize='ascii');"
              "INSERT INTO meta VALUES('format', '1'), ('key', 'wrapped'), ('check', zeroblob(16));"
              "INSERT INTO body VALUES(54400000000, 4294967297, '"
            + marker + "');";
        QCOMPARE(sqlite3_exec(database, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(database);

        QStringList notices;
        QVERIFY(m_rig.makeWorkspace([&notices, this](MessageSearch *search) {
            connect(search, &MessageSearch::notice, this,
                    [&notices](const QString &text) { notices << text; });
        }));
        // The new index starts empty: the decision is there once the walk
        // has come back to last month.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.foundTexts(DemoHistory::decisionWords()).size(), 1, 60000);
        QCOMPARE(notices, QStringList());
        QByteArray files;
        const QDir folder(m_rig.search()->folder());
        for (const QString &name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            files += file.readAll();
        }
        QVERIFY(!files.contains(marker));
    }
};

QUORVEL_TEST_MAIN(TestSearchWalk)
#include "tst_search_walk.moc"
