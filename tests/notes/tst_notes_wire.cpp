/*
 * Runs note requests from a signed-in client against a local test server and checks both ends:
 * what the client reads back and what the server has stored. Tests pass their requests to send(),
 * which returns an Outcome that the reply fills in later, so they wait for finished before looking
 * at ok or error. Two protocols are covered: one stores a folder's children together in a record
 * under the folder's key, the other adds, lists, saves and reads single nodes. Sign-in and
 * fetchOwnKeys() come first, because folder keys and the requests that take an owner depend on the
 * owner's group key.
 */
#include "NotesRig.h"

#include "Account.h"
#include "AddNote.h"
#include "Folder.h"
#include "GetNodeTree.h"
#include "GetNodeValue.h"
#include "GroupKey.h"
#include "Memo.h"
#include "OldCreateFolder.h"
#include "OldCreateNode.h"
#include "OldGetNode.h"
#include "OldUpdateFolder.h"
#include "SaveNote.h"
#include "TestRunner.h"
#include "VaultCrypto.h"

#include <QJsonArray>

using namespace logic::note;
using namespace TestSupport;
using logic::GroupKey;

namespace {

// Shared by the test and the request's callbacks. While finished is false, ok and error say
// nothing about the reply; error stays -1 unless onFail runs, so a comparison with a ResponseError
// value also shows that a failure was reported.
struct Outcome
{
    bool finished = false;
    bool ok = false;
    int error = -1;
    QString text;
};

// Prepares and sends one request through the client's request layer; the
// outcome fills in when the reply has been handled.
template<class Request> std::shared_ptr<Outcome> send(NotesClient &client, std::unique_ptr<Request> request)
{
    auto outcome = std::make_shared<Outcome>();
    // A request that can't be prepared is dropped here and finished stays false, so a test waiting
    // on it fails by timeout instead of passing unnoticed.
    if (!request->prepare())
        return outcome;
    // The callbacks hold the shared pointer by value, so the outcome outlives a test that has
    // returned early. They must be set before the move below, which gives the request away.
    request->onFail = [outcome](ResponseError error, const QString &text) {
        outcome->error = int(error);
        outcome->text = text;
    };
    request->onFinished = [outcome](bool ok) {
        outcome->finished = true;
        outcome->ok = ok;
    };
    client.gate->sendRequest(std::move(request));
    return outcome;
}

// The same text serves as a memo's comment and an account's password, so one search covers both.
// Being partly Cyrillic, it also shows that non-Latin text survives the round trip.
const QString kSecret = QStringLiteral("пароль от сейфа 4711");

} // namespace

class TestNotesWire : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;

    // Nothing the server stores holds the plain text, not even inside its Base64.
    void verifyOpaque(int userId, const QString &plain)
    {
        // The search has to be in UTF-8 bytes: Latin-1 can't hold the Cyrillic letters, so a
        // needle made that way would never match.
        const QByteArray needle = plain.toUtf8();
        // A failed QVERIFY leaves just this lambda, so the test is marked as failed while the
        // loops go on to the remaining records and nodes.
        const auto check = [&needle](const QString &stored) {
            QVERIFY(!stored.toUtf8().contains(needle));
            QVERIFY(!QByteArray::fromBase64(stored.toLatin1()).contains(needle));
        };
        const QMap<QString, QString> records = m_server->notes().records(userId);
        for (auto it = records.begin(); it != records.end(); ++it) {
            check(it.key());
            check(it.value());
        }
        for (const NotesVault::NodeRecord &node : m_server->notes().nodes(userId)) {
            check(node.displayInfo);
            check(node.value);
        }
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }

    void init()
    {
        QString error;
        m_server = TestServer::started(notesFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }
    // Runs after the test function has returned, so its local clients are gone before the server
    // is. The next test then starts with a fresh vault.
    void cleanup() { m_server.reset(); }

    // A folder written and read back keeps its children; the root's record is
    // the one the server's own crypto names, and it holds no plain text.
    void folderRoundTrip()
    {
        NotesClient alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.fetchOwnKeys());
        QVERIFY(GroupKey::isUsable(alice.owner()));

        Folder root;
        root.setId(0);
        root.setKey("root", alice.owner());
        QCOMPARE(root.key(), VaultCrypto::recordKey("root", alice.owner()->lastGroupKey()));
        auto *sub = new Folder(&root);
        sub->setName("Банк");
        // The subfolder needs its key before it is sent: the root's record carries that key, and
        // readSub later uses it to find the subfolder's own record.
        QVERIFY(sub->createOldKey());
        root.append(sub);
        sub->setFolder(&root);
        auto *memo = new Memo(sub);
        memo->setName("Сейф");
        memo->setComment(kSecret);
        sub->append(memo);
        memo->setFolder(sub);
        auto account = new Account(&root);
        account->setName("Почта");
        account->setPassword(kSecret);
        root.append(account);
        auto created
            = send(alice, std::make_unique<command::note::OldCreateFolder>(&root, sub, alice.owner()));
        QTRY_VERIFY(created->finished);
        QVERIFY(created->ok);
        // The memo inside the subfolder is written by this second request, into the subfolder's
        // own record.
        auto updated = send(alice, std::make_unique<command::note::OldUpdateFolder>(sub, alice.owner()));
        QTRY_VERIFY(updated->finished);
        QVERIFY(updated->ok);

        Folder reread;
        reread.setId(0);
        // The same name and owner give the same key as root has, so this empty folder finds the
        // stored record. Its two children come back in the order they were appended: the subfolder
        // at 0, the account at 1.
        reread.setKey("root", alice.owner());
        auto read = send(alice, std::make_unique<command::note::OldGetNode>(&reread, alice.owner()));
        QTRY_VERIFY(read->finished);
        QCOMPARE(reread.count(), 2);
        auto *readSub = qobject_cast<Folder *>(reread.value(0));
        QVERIFY(readSub);
        QCOMPARE(readSub->key(), sub->key());
        QCOMPARE(reread.value(1)->property("password").toString(), kSecret);
        auto readInner = send(alice, std::make_unique<command::note::OldGetNode>(readSub, alice.owner()));
        QTRY_VERIFY(readInner->finished);
        QCOMPARE(readSub->count(), 1);
        QCOMPARE(readSub->value(0)->comment(), kSecret);

        // The server's own reading of the subfolder starts with "folderUp".
        const QJsonArray stored = VaultCrypto::readFolderValue(m_server->notes().record(1, sub->key()),
                                                               alice.owner()->lastGroupKey());
        QCOMPARE(stored.first().toObject().value("type").toString(), QStringLiteral("folderUp"));
        verifyOpaque(1, kSecret);
        verifyOpaque(1, QStringLiteral("Сейф"));
        // Another user's vault is another.
        QVERIFY(m_server->notes().records(2).isEmpty());
    }

    // A "changeNode" that the server refuses fails its request and stores nothing.
    void refusedChangeFails()
    {
        NotesClient alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.fetchOwnKeys());
        Memo memo;
        memo.setName("bare");
        // The memo has a name but was given no key or folder. prepare() must still accept it, or
        // the refusal would never come from the server.
        auto refused = send(alice, std::make_unique<command::note::OldCreateNode>(&memo));
        QTRY_VERIFY(refused->finished);
        QVERIFY(!refused->ok);
        QCOMPARE(refused->error, int(ResponseError::Error));
        QVERIFY(m_server->notes().records(1).isEmpty());
    }

    // A reply for a folder destroyed meanwhile touches nothing (AddressSanitizer
    // watches the rest).
    void replyForDestroyedFolder()
    {
        NotesClient alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.fetchOwnKeys());
        auto *folder = new Folder;
        folder->setId(0);
        folder->setKey("root", alice.owner());
        // The delay keeps the reply outstanding while the folder is deleted. send() has already
        // run prepare() by then, so the folder is alive when the request is built.
        m_server->script("getNode", CommandScript::delay(200));
        auto read = send(alice, std::make_unique<command::note::OldGetNode>(folder, alice.owner()));
        delete folder;
        QTRY_VERIFY(read->finished);
        QVERIFY(!read->ok);
    }

    // Without an own key nothing is sent at all: a key answer that brings no
    // key and no public key to make one with.
    void noKeyNoRequest()
    {
        NotesClient alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-pass"));
        m_server->script("getGroupKey", noOwnKeyAnswer(1));
        // Fetching succeeds even though the answer holds no key, so success here doesn't mean the
        // owner is usable; isUsable() has to be asked separately.
        QVERIFY(alice.fetchOwnKeys());
        QVERIFY(!GroupKey::isUsable(alice.owner()));
        Folder root;
        root.setId(0);
        root.setKey("root", alice.owner());
        QVERIFY(root.key().isEmpty());
        // Built directly instead of through send(), because the result of prepare() is itself what
        // is tested.
        command::note::OldUpdateFolder update(&root, alice.owner());
        QVERIFY(!update.prepare());
    }

    // Per-node protocol: add, read back the tree, save, read the value.
    void perNodeRoundTrip()
    {
        NotesClient alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.fetchOwnKeys());
        Memo memo;
        memo.setName("План");
        memo.setComment(kSecret);
        auto added = send(alice, std::make_unique<command::note::AddNote>(&memo, alice.owner()));
        QTRY_VERIFY(added->finished);
        QVERIFY(added->ok);
        QVERIFY(memo.id() >= 1);
        QCOMPARE(memo.key().version(), alice.owner()->maxKeyVersion());

        QObject parent;
        NodeList tree;
        auto treeRequest = std::make_unique<command::note::GetNodeTree>(&parent, alice.owner());
        // Set before send() takes the request over. The lambda writes to the local list by
        // reference, so the list must stay alive until the reply is handled.
        treeRequest->onDone = [&tree](NodeList list) { tree = list; };
        auto listed = send(alice, std::move(treeRequest));
        QTRY_VERIFY(listed->finished);
        // Also guards first() below, as a failed comparison leaves the test before an empty list
        // is touched.
        QCOMPARE(tree.size(), 1);
        Node *copy = tree.first();
        QCOMPARE(copy->name(), QStringLiteral("План"));
        QCOMPARE(copy->id(), memo.id());

        memo.setComment(kSecret + "!");
        auto saved = send(alice, std::make_unique<command::note::SaveNote>(&memo, alice.owner()));
        QTRY_VERIFY(saved->finished);
        QVERIFY(saved->ok);
        // The copy was listed before the save, so the new comment can reach it only through this
        // request. After one add and one save it reports version 2.
        auto value = send(alice, std::make_unique<command::note::GetNodeValue>(copy));
        QTRY_VERIFY(value->finished);
        QVERIFY(value->ok);
        QCOMPARE(copy->comment(), kSecret + "!");
        QCOMPARE(copy->version(), 2);
        // Searching for the text without the "!" finds the saved comment too, since the shorter
        // text is part of the longer one.
        verifyOpaque(1, kSecret);

        Memo stranger;
        stranger.setId(9999);
        auto missing = send(alice, std::make_unique<command::note::GetNodeValue>(&stranger));
        QTRY_VERIFY(missing->finished);
        QCOMPARE(missing->error, int(ResponseError::Error));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestNotesWire)
#include "tst_notes_wire.moc"
