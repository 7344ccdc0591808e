/*
 * Drives the notes controller end to end: clients sign in to a test server, edit the vault through
 * the controller, and the outcome is checked in the note tree, in the list model and in the frames
 * the server received. A session's open() must succeed before load() or any edit, because open()
 * is what builds the controller. The failure tests script the server's answers before the edit
 * that should meet them, then wait through the event loop for a signal, a row or a frame. Checks
 * made without waiting state what must already hold when the controller's call returns.
 */
#include "NotesRig.h"

#include "Account.h"
#include "BankCard.h"
#include "Contact.h"
#include "DemoOrganisation.h"
#include "DemoVault.h"
#include "Director.h"
#include "File.h"
#include "GroupKey.h"
#include "Memo.h"
#include "PeerCrypto.h"
#include "TestRunner.h"
#include "VaultCrypto.h"

using namespace logic::note;
using namespace TestSupport;
using logic::GroupKey;

namespace {

// One client of the vault: a signed-in session and its controller.
struct VaultSession
{
    VaultSession(const QString &name)
        : client(name)
    {
    }

    // Signs in and builds the controller on top of the client's objects. A later sign-in after a
    // lost link goes through client.signIn() instead, so that the same controller, with its tree
    // and its signal connection, carries on.
    bool open(TestServer &server, const QString &login, const QString &password)
    {
        // On failure director stays null, so callers must check the result before using it.
        if (!client.signIn(server, login, password))
            return false;
        Director::Services services;
        // Raw pointers: the client keeps ownership, and the controller must not outlive it.
        services.contacts = client.contacts.get();
        services.crypt = client.crypt.get();
        services.manager = client.gate.get();
        director = std::make_unique<Director>(services);
        // As the workspace wires it.
        QObject::connect(client.client.get(), &WSClient::contactListReceived, director.get(),
                         &Director::linkSignedIn);
        return true;
    }

    // init() and the root's record read to its end.
    bool load(TestServer &server)
    {
        // Counted before init(), because frames of earlier loads stay in the server's log. With
        // one getNode logged already, the wait below needs a second one.
        const int reads = server.framesOf("getNode").size();
        director->init();
        return QTest::qWaitFor(
            [&] {
                // All three conditions are needed. On a reload the root may still be marked as
                // loaded from the time before, so a new request must be seen first; then the read
                // must have ended, and ended with the root loaded.
                return server.framesOf("getNode").size() > reads
                    && !director->isReading(director->storage().root())
                    && director->storage().root()->isLoaded();
            },
            QuorvelTest::kEventWait);
    }

    // Reads the tree itself, for whichever folder is given, while rows() reads the list model and
    // so follows the folder being shown. Comparing both catches a model that has drifted from the
    // tree.
    QStringList names(Folder *folder) const
    {
        QStringList result;
        for (Node *child : folder->children())
            result << child->name();
        return result;
    }

    QStringList rows() const
    {
        QStringList result;
        NodeModel *model = director->nodeModel();
        for (int row = 0; row < model->rowCount(); ++row)
            result << model->data(model->index(row, 0), NodeModel::NameRole).toString();
        return result;
    }

    // Declared before director, so it is destroyed after it: the controller holds raw pointers
    // into this client.
    NotesClient client;
    std::unique_ptr<Director> director;
};

} // namespace

class TestNotesDirector : public QObject
{
    Q_OBJECT

private:
    // Made anew by init() and dropped by cleanup() around each test function and each data row, so
    // scripts, frame counts and stored notes start fresh.
    std::unique_ptr<TestServer> m_server;

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }

    void init()
    {
        QString error;
        m_server = TestServer::started(notesFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }
    void cleanup() { m_server.reset(); }

    // The whole road: the first opening makes the own key and shows the empty
    // root; a folder, every kind, a rename and a delete; a reopening and a
    // second session see the same tree, another user none.
    void vaultRoad()
    {
        VaultSession alice("alice");
        QVERIFY(alice.open(*m_server, "alice", "alice-pass"));
        // No key is stored after signing in and one is after load(), which pins the making of the
        // key to the opening of the vault.
        QVERIFY(m_server->organisation().dialogKeys(1, 1).isEmpty());
        QVERIFY(alice.load(*m_server));
        QCOMPARE(m_server->organisation().dialogKeys(1, 1).size(), 1);
        QVERIFY(GroupKey::isUsable(alice.client.owner()));
        QCOMPARE(alice.rows(), QStringList());
        QVERIFY(alice.director->nodeModel()->isRoot());

        Director &director = *alice.director;
        // The spies are created after the vault has opened, so their counts cover the edits alone.
        QSignalSpy ok(&director, &Director::okMessage);
        QSignalSpy errors(&director, &Director::errorMessage);
        Folder *root = director.storage().root();
        auto *folder = new Folder(root);
        // The folder gets its own key before it is handed over for creation; each folder made in
        // these tests follows this order.
        QVERIFY(folder->createOldKey());
        folder->setName("Работа");
        director.createOldFolder(root, folder);
        // Checked without waiting: the row must not appear before the event loop has run and the
        // server could answer.
        QCOMPARE(alice.rows(), QStringList());
        QTRY_COMPARE(alice.rows(), QStringList {"Работа"});
        // A created folder is shown without a success message, so the four messages awaited below
        // belong to the four records.
        QCOMPARE(ok.count(), 0);

        // The new folder was written empty: entering it shows it at once.
        director.selectOldFolder(folder);
        QTRY_COMPARE(director.nodeModel()->folder(), folder);
        QVERIFY(!director.nodeModel()->isRoot());

        // The order matters further down, where records are picked by index: 1 is renamed, 2 is
        // changed and 3 is deleted, which leaves three rows.
        const QList<Node *> records {new Account(folder), new Memo(folder), new Contact(folder),
                                     new BankCard(folder)};
        int index = 0;
        for (Node *record : records) {
            record->setName(QStringLiteral("запись %1").arg(index++));
            record->setComment("секрет");
            director.createOldNode(record);
        }
        QTRY_COMPARE(ok.count(), 4);
        QCOMPARE(ok.last().first().toString(), QStringLiteral("Заметка успешно создана"));
        QCOMPARE(alice.rows().size(), 4);

        // A rename is awaited through its row, not through a message: the count of okMessage goes
        // from 4 to 5 with the update that follows.
        director.renameOldNote(records.at(1), "Переименована");
        QTRY_COMPARE(alice.rows().at(1), QStringLiteral("Переименована"));
        records.at(2)->setProperty("phoneNumber", "+7 1");
        director.updateOldNode(records.at(2));
        QTRY_COMPARE(ok.count(), 5);
        QCOMPARE(ok.last().first().toString(), QStringLiteral("Заметка успешно сохранена"));
        director.deleteOldNode(records.at(3));
        QTRY_COMPARE(alice.rows().size(), 3);
        QCOMPARE(errors.count(), 0);

        // Reopening reads everything anew.
        QVERIFY(alice.load(*m_server));
        QCOMPARE(alice.names(root), QStringList {"Работа"});
        // Opening again replaces the root's children, so the earlier folder pointer must not be
        // used any more and the folder is looked up anew.
        auto *reread = qobject_cast<Folder *>(root->value(0));
        QVERIFY(reread);
        // Reading the root brings the folder's name but not its contents; those are read when the
        // folder is entered.
        QVERIFY(!reread->isLoaded());
        director.selectOldFolder(reread);
        QTRY_COMPARE(director.nodeModel()->folder(), reread);
        QCOMPARE(alice.names(reread), (QStringList {"запись 0", "Переименована", "запись 2"}));
        QCOMPARE(reread->value(2)->property("phoneNumber").toString(), QStringLiteral("+7 1"));

        // A second session of the same user sees the same tree.
        VaultSession second("alice-2");
        // Same login under a different client name: nothing is shared with the first session but
        // the server, so the tree has to come from what was stored there.
        QVERIFY(second.open(*m_server, "alice", "alice-pass"));
        QVERIFY(second.load(*m_server));
        QCOMPARE(second.rows(), QStringList {"Работа"});

        // Another user has a vault of their own.
        VaultSession bob("bob");
        QVERIFY(bob.open(*m_server, "bob", "bob-pass"));
        QVERIFY(bob.load(*m_server));
        QCOMPARE(bob.rows(), QStringList());
    }

    // The demo server's vault, made with the server's own crypto, opens in
    // the client: an independent check of the root key and the folder format.
    void demoVaultOpens()
    {
        QString error;
        // A second server beside m_server, because this test needs the demo fixture. The vault is
        // seeded before the client signs in, so the client finds it ready made.
        auto demo = TestServer::started(DemoOrganisation::fixture(), &error);
        QVERIFY2(demo, qPrintable(error));
        QVERIFY(DemoVault::seed(*demo, "alice", "alice-demo"));
        VaultSession alice("alice-demo");
        QVERIFY(alice.open(*demo, "alice", "alice-demo"));
        QVERIFY(alice.load(*demo));
        QCOMPARE(alice.rows(), (QStringList {"Работа", "Список дел"}));
        QCOMPARE(alice.director->storage().root()->value(1)->comment(),
                 QStringLiteral("Купить молоко\nПозвонить Борису"));
        auto *work = qobject_cast<Folder *>(alice.director->storage().root()->value(0));
        QVERIFY(work);
        alice.director->selectOldFolder(work);
        QTRY_COMPARE(alice.rows(), (QStringList {"Почта", "Бухгалтерия"}));
        QCOMPARE(work->value(0)->property("password").toString(), QStringLiteral("demo-mail-password"));

        // A folder and a memo added survive signing in again.
        auto *folder = new Folder(alice.director->storage().root());
        QVERIFY(folder->createOldKey());
        folder->setName("Новая папка");
        // Back to the root first: rows() shows the current folder, and the count of 4 below is the
        // root's two seeded entries plus the two new ones.
        alice.director->selectHomeFolder();
        alice.director->createOldFolder(alice.director->storage().root(), folder);
        auto *memo = new Memo(alice.director->storage().root());
        memo->setName("Новая заметка");
        alice.director->createOldNode(memo);
        QTRY_COMPARE(alice.rows().size(), 4);
        VaultSession again("alice-demo-2");
        QVERIFY(again.open(*demo, "alice", "alice-demo"));
        QVERIFY(again.load(*demo));
        QCOMPARE(again.rows(), (QStringList {"Работа", "Список дел", "Новая папка", "Новая заметка"}));
    }

    // When no own key can be had, the vault stays closed and nothing
    // reaches the server.
    void noKeyNoVault()
    {
        VaultSession alice("alice");
        QVERIFY(alice.open(*m_server, "alice", "alice-pass"));
        // Set before init(), which is what asks for the key. load() can't be used here, since it
        // waits for a getNode that must not be sent.
        m_server->script("getGroupKey", noOwnKeyAnswer(1));
        QSignalSpy errors(alice.director.get(), &Director::errorMessage);
        alice.director->init();
        QVERIFY(errors.wait(QuorvelTest::kEventWait));
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Ключ шифрования записей недоступен"));
        auto *memo = new Memo(alice.director->storage().root());
        alice.director->createOldNode(memo);
        // Checked at once: the refused memo must not enter the tree even for a moment.
        QCOMPARE(alice.director->storage().root()->count(), 0);
        // There is no signal for a frame that isn't sent, so a stray one gets a short time to
        // arrive before the logs are checked.
        QTest::qWait(100);
        QVERIFY(m_server->framesOf("getNode").isEmpty());
        QVERIFY(m_server->framesOf("changeNode").isEmpty());
    }

    // Guards against a key answer nobody asked for becoming the vault's
    // newest key: the server pushes a version of its own for alice's own id,
    // and the next write must still be under alice's key, not readable with
    // the server's.
    void unaskedKeyAnswerLeavesTheVaultKey()
    {
        VaultSession alice("alice");
        QVERIFY(alice.open(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.load(*m_server));
        Director &director = *alice.director;
        Folder *root = director.storage().root();
        QSignalSpy ok(&director, &Director::okMessage);
        // This first record goes in before the push, so that the root's value written afterwards
        // holds two entries and can be told from the other values.
        auto *first = new Memo(root);
        first->setName("первая");
        director.createOldNode(first);
        QTRY_COMPARE(ok.count(), 1);

        const QByteArray serverKey = PeerCrypto::randomBytes(ZK_Crypt::kKeySize);
        QSignalSpy pushed(alice.client.client.get(), &WSClient::group_key);
        // The key is truly wrapped, with the public half of a prepared key pair, and the ids are
        // all 1, so the push has the shape of a real answer about alice's own key.
        m_server->push(m_server->sessionsOf(1).value(0),
                       {{"command", "group_key"},
                        {"your_id", 1},
                        {"from", 1},
                        {"user_id", 1},
                        {"chat_id", 0},
                        {"group_keys",
                         QJsonObject {{"1gk",
                                       QJsonObject {{"group_key",
                                                     QString::fromLatin1(PeerCrypto::wrapKey(
                                                         serverKey, TestKeys::pair(0).publicPem))},
                                                    {"gdate", QDateTime::currentSecsSinceEpoch()}}}}}});
        // The client has to have received the push before the checks below mean anything.
        QVERIFY(pushed.wait(QuorvelTest::kEventWait));
        // The key list still holds the single version 0; had the push been accepted, a second one
        // would be listed.
        QCOMPARE(alice.client.owner()->groupKeys().keys(), QList<int> {0});

        auto *second = new Memo(root);
        second->setName("вторая");
        director.createOldNode(second);
        QTRY_COMPARE(ok.count(), 2);
        const QJsonArray update = m_server->framesOf("changeNode").last().json.value("update").toArray();
        QVERIFY(!update.isEmpty());
        // Each written value is tried with both keys. The server's key must open none of them.
        // With alice's key the root's value reads as two entries, the first and second memo, and
        // adds 1; a value that doesn't give two entries adds 0, so the sum is 1.
        const QByteArray ownKey = alice.client.owner()->groupKey(0);
        int rootEntries = 0;
        for (const QJsonValue &entry : update) {
            const QString value = entry.toObject().value("value").toString();
            QVERIFY(VaultCrypto::readFolderValue(value, serverKey).isEmpty());
            rootEntries += VaultCrypto::readFolderValue(value, ownKey).size() == 2 ? 1 : 0;
        }
        QCOMPARE(rootEntries, 1);
    }

    // A write the server refuses is undone and the folder read again: the
    // tree and the list hold what the server holds, and the failure is said.
    void refusedWriteIsUndone_data()
    {
        // The string picks the branch in the test below; "folder" has no comparison of its own and
        // takes the final else.
        QTest::addColumn<QString>("edit");
        QTest::newRow("create") << QStringLiteral("create");
        QTest::newRow("rename") << QStringLiteral("rename");
        QTest::newRow("delete") << QStringLiteral("delete");
        QTest::newRow("new folder") << QStringLiteral("folder");
    }

    void refusedWriteIsUndone()
    {
        QFETCH(QString, edit);
        VaultSession alice("alice");
        QVERIFY(alice.open(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.load(*m_server));
        Director &director = *alice.director;
        Folder *root = director.storage().root();
        QSignalSpy ok(&director, &Director::okMessage);
        // One confirmed record comes before the refusal is scripted. It is what rename and delete
        // work on, and what must be left whichever edit is refused.
        auto *kept = new Memo(root);
        kept->setName("сохранена");
        director.createOldNode(kept);
        QTRY_COMPARE(ok.count(), 1);
        QCOMPARE(alice.rows(), QStringList {"сохранена"});

        QSignalSpy failed(&director, &Director::writeFailed);
        m_server->script(
            "changeNode",
            CommandScript::replyWith(
                {{"status", "error"}, {"error_code", 10003}, {"error", "Invalid note value"}}, 1));
        // Taken before the edit, so that the new read after the refusal shows as a higher count.
        const int reads = m_server->framesOf("getNode").size();
        if (edit == QLatin1String("create")) {
            auto *lost = new Memo(root);
            lost->setName("не сохранена");
            director.createOldNode(lost);
        } else if (edit == QLatin1String("rename")) {
            director.renameOldNote(root->value(0), "не переименована");
        } else if (edit == QLatin1String("delete")) {
            director.deleteOldNode(root->value(0));
        } else {
            auto *folder = new Folder(root);
            QVERIFY(folder->createOldKey());
            folder->setName("не создана");
            director.createOldFolder(root, folder);
        }
        // The refusal comes back through the event loop, so it can't have been signalled before
        // this wait begins.
        QVERIFY(failed.wait(QuorvelTest::kEventWait));
        QVERIFY(!failed.first().first().toString().isEmpty());
        // Read again from the server, and until then nothing is written.
        QTRY_VERIFY(m_server->framesOf("getNode").size() > reads);
        // Checked after the new request is seen: the root was loaded before the edit as well, so
        // the flag alone would prove nothing.
        QTRY_VERIFY(root->isLoaded());
        QCOMPARE(alice.names(root), QStringList {"сохранена"});
        QCOMPARE(alice.rows(), QStringList {"сохранена"});
        QCOMPARE(ok.count(), 1);
        // Opening anew compares with what the server stored, not just with what the client
        // restored.
        QVERIFY(alice.load(*m_server));
        QCOMPARE(alice.names(root), QStringList {"сохранена"});
    }

    // The lost folder of a cut link: while its creation is unanswered nothing
    // is created inside it, the cut undoes it, and nothing was confirmed that
    // a reopened vault lacks.
    void nothingInsideAnUnconfirmedFolder()
    {
        VaultSession alice("alice");
        QVERIFY(alice.open(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.load(*m_server));
        Director &director = *alice.director;
        Folder *root = director.storage().root();
        QSignalSpy ok(&director, &Director::okMessage);
        QSignalSpy failed(&director, &Director::writeFailed);
        // The server takes the folder's write but sends no answer, which keeps the creation
        // unconfirmed until the link is cut.
        m_server->script("changeNode", CommandScript::ignore(1));
        auto *folder = new Folder(root);
        QVERIFY(folder->createOldKey());
        folder->setName("Папка");
        director.createOldFolder(root, folder);
        QTRY_COMPARE(m_server->framesOf("changeNode").size(), 1);

        // Entered while unconfirmed: shown, not read, and it takes no record.
        const int reads = m_server->framesOf("getNode").size();
        director.selectOldFolder(folder);
        QCOMPARE(director.nodeModel()->folder(), folder);
        auto *memo = new Memo(folder);
        memo->setName("Заметка");
        director.createOldNode(memo);
        // Refused within the call, before any frame is sent, so the count is compared without
        // waiting.
        QCOMPARE(failed.count(), 1);
        // The refused memo is left outside the folder.
        QVERIFY(!memo->folder());
        QTest::qWait(300);
        QCOMPARE(m_server->framesOf("changeNode").size(), 1);
        QCOMPARE(m_server->framesOf("getNode").size(), reads);
        QCOMPARE(ok.count(), 0);

        // The link drops: the creation is undone and said.
        QString session;
        // The session is looked up among the connected ones by its user id, 1 for alice.
        for (const QString &candidate : m_server->connectedSessions()) {
            if (m_server->sessions().userOf(candidate) == 1)
                session = candidate;
        }
        m_server->dropConnection(session);
        // The first failure was the refused memo; the second is the folder's creation undone by
        // the cut.
        QTRY_COMPARE(failed.count(), 2);
        QCOMPARE(alice.names(root), QStringList());
        // The folder being shown is gone, so the list has to fall back to the root.
        QVERIFY(director.nodeModel()->isRoot());
        QCOMPARE(alice.rows(), QStringList());

        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.load(*m_server));
        QCOMPARE(alice.rows(), QStringList());
        QCOMPARE(ok.count(), 0);
    }

    // A record created right after the vault opened, before the root's record
    // was read, once replaced the server's root with that one record.
    void noWriteBeforeTheRootIsRead()
    {
        VaultSession alice("alice");
        QVERIFY(alice.open(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.load(*m_server));
        Director &director = *alice.director;
        QSignalSpy ok(&director, &Director::okMessage);
        auto *kept = new Memo(director.storage().root());
        kept->setName("первая");
        director.createOldNode(kept);
        QTRY_COMPARE(ok.count(), 1);

        // The delay holds the root's record back for half a second, which leaves time to try a
        // write while the read is pending.
        m_server->script("getNode", CommandScript::delay(500, 1));
        const int writes = m_server->framesOf("changeNode").size();
        // Called directly, because load() would return only once the read had ended.
        director.init();
        QTRY_VERIFY(director.isReading(director.storage().root()));
        QSignalSpy failed(&director, &Director::writeFailed);
        auto *early = new Memo(director.storage().root());
        early->setName("слишком рано");
        director.createOldNode(early);
        QCOMPARE(failed.count(), 1);
        QTRY_VERIFY(director.storage().root()->isLoaded());
        // The early memo was refused, not put off: even after the root is read, no write follows.
        QCOMPARE(m_server->framesOf("changeNode").size(), writes);
        QCOMPARE(alice.rows(), QStringList {"первая"});
        QVERIFY(alice.load(*m_server));
        QCOMPARE(alice.rows(), QStringList {"первая"});
    }

    // A write whose answer never comes expires through the request layer.
    void writeTimesOut()
    {
        VaultSession alice("alice");
        QVERIFY(alice.open(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.load(*m_server));
        auto now = std::chrono::steady_clock::now();
        // The request layer now takes its time from a local variable, so the expiry is reached by
        // moving that variable instead of waiting for real.
        alice.client.gate->setClock([&now] { return now; });
        // Expired requests are looked for in real time, so a short interval keeps the test quick.
        alice.client.gate->setSweepInterval(std::chrono::milliseconds(10));
        m_server->script("changeNode", CommandScript::ignore(1));
        QSignalSpy failed(alice.director.get(), &Director::writeFailed);
        alice.director->createOldNode(new Memo(alice.director->storage().root()));
        // The request must be on its way before the clock moves; one sent after the jump would be
        // timed from the later moment.
        QTRY_COMPARE(m_server->framesOf("changeNode").size(), 1);
        now += std::chrono::seconds(31);
        QVERIFY(failed.wait(QuorvelTest::kEventWait));
        QVERIFY(failed.first().first().toString().startsWith(QStringLiteral("Сервер не отвечает")));
        QTRY_VERIFY(alice.director->storage().root()->isLoaded());
        QCOMPARE(alice.director->storage().root()->count(), 0);
    }

    // The link drops while the vault opens: at its key, at the root's
    // record, or at the record of a folder being entered. Signed in again,
    // it opens by itself; the user does not have to open it again.
    void openingGoesOnAfterALostLink_data()
    {
        // cutAt names the command at whose arrival the link is cut. The last two rows share
        // getNode and differ in what sends it: init() or entering a folder.
        QTest::addColumn<QString>("cutAt");
        QTest::addColumn<bool>("enteringFolder");
        QTest::newRow("the vault's key") << "getGroupKey" << false;
        QTest::newRow("the root's record") << "getNode" << false;
        QTest::newRow("a folder's record") << "getNode" << true;
    }
    void openingGoesOnAfterALostLink()
    {
        QFETCH(QString, cutAt);
        QFETCH(bool, enteringFolder);
        VaultSession alice("alice");
        QVERIFY(alice.open(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.load(*m_server));
        Director &director = *alice.director;
        Folder *root = director.storage().root();
        QSignalSpy ok(&director, &Director::okMessage);
        auto *folder = new Folder(root);
        QVERIFY(folder->createOldKey());
        folder->setName("Работа");
        director.createOldFolder(root, folder);
        QTRY_COMPARE(alice.rows(), QStringList {"Работа"});
        director.selectOldFolder(folder);
        auto *memo = new Memo(folder);
        memo->setName("внутри");
        director.createOldNode(memo);
        QTRY_COMPARE(ok.count(), 1);
        // Opened anew: the folder's record is not read yet.
        QVERIFY(alice.load(*m_server));
        // Looked up after the reload, which made new child objects, and still unread, so that
        // entering it has to send a request.
        auto *entered = qobject_cast<Folder *>(root->value(0));
        QVERIFY(entered && !entered->isLoaded());

        const QString session = m_server->sessionsOf(1).value(0);
        bool cut = false;
        connect(m_server.get(), &TestServer::frameReceived, this, [&](const ReceivedFrame &frame) {
            // Cuts once, and only for the session open now, so the requests sent after signing in
            // again go through.
            if (!cut && frame.command == cutAt && frame.sessionId == session) {
                cut = true;
                m_server->dropConnection(session);
            }
        });
        QSignalSpy lost(alice.client.client.get(), &WSClient::connectionError);
        if (enteringFolder)
            director.selectOldFolder(entered);
        else
            director.init();
        QTRY_VERIFY(cut);
        // The signal may already have come while the line above ran the event loop; wait() alone
        // would then miss it and time out.
        QVERIFY(lost.count() > 0 || lost.wait(QuorvelTest::kEventWait));
        Folder *opening = enteringFolder ? entered : root;
        QVERIFY(!opening->isLoaded());

        // Signs in on the client itself, since open() would build a new controller. The contact
        // list received then reaches linkSignedIn(), and the opening must go on without another
        // init().
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        QTRY_VERIFY_WITH_TIMEOUT(opening->isLoaded(), QuorvelTest::kEventWait);
        QCOMPARE(director.nodeModel()->folder(), opening);
        QCOMPARE(alice.rows(), enteringFolder ? QStringList {"внутри"} : QStringList {"Работа"});
    }

    // init() while reads are pending: the late replies touch nothing of the
    // new tree (AddressSanitizer watches the deleted one), and a folder with
    // a read pending is not read twice.
    void initWithReadsPending()
    {
        VaultSession alice("alice");
        QVERIFY(alice.open(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.load(*m_server));
        Director &director = *alice.director;
        auto *folder = new Folder(director.storage().root());
        QVERIFY(folder->createOldKey());
        folder->setName("A");
        director.createOldFolder(director.storage().root(), folder);
        QTRY_COMPARE(alice.rows(), QStringList {"A"});
        // Opening again leaves the folder unread, so that selecting it below needs a request.
        QVERIFY(alice.load(*m_server));
        auto *again = qobject_cast<Folder *>(director.storage().root()->value(0));
        QVERIFY(again);

        // No count is given here, so the delay covers both the folder's read and the root's, until
        // the scripts are cleared.
        m_server->script("getNode", CommandScript::delay(300));
        const int before = m_server->framesOf("getNode").size();
        director.selectOldFolder(again);
        director.selectOldFolder(again);
        // Two selections, one request: the second finds the read already pending.
        QTRY_COMPARE(m_server->framesOf("getNode").size(), before + 1);
        director.init();
        // Twice the delay of 300 ms, so that the folder's late reply and the root's own have both
        // had time to arrive.
        QTest::qWait(600);
        // The late reply must not lead the view into the folder of the old tree.
        QVERIFY(director.nodeModel()->isRoot());
        m_server->clearScripts();
        QTRY_COMPARE(alice.rows(), QStringList {"A"});
    }
};

QUORVEL_TEST_MAIN(TestNotesDirector)
#include "tst_notes_director.moc"
