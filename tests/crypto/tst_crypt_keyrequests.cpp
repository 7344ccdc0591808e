/*
 * Plays the server for a ZK_Crypt object: signal spies catch what it asks for or wants saved, and
 * JSON answers built here are handed to gotPublicKey, gotPublicKeys and gotGroupKey. A request and
 * its answer are tied together by the task id, which goes out as the signal's last argument and
 * has to come back as "action_id". The tests then look at the keys held by the user, Bob or the
 * chat, at how often callbacks ran and at what was asked or saved besides. The session holds the
 * private key of pair a, so a key wrapped for pair a opens and one wrapped for pair b does not;
 * that is how a test chooses between a good and a failed unwrap.
 */
#include "ContactList.h"
#include "Parameters.h"
#include "TestRunner.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Given to loadContactList as the id of the signed-in user. A "group_key" answer has to carry it
// as "from" or "your_id" to be taken, see foreignAnswers.
constexpr int kMe = 1;
constexpr int kBob = 2;
constexpr int kCarol = 3; // not in the store
// User and chat ids travel in separate answer fields, with 0 in the one that does not apply. kChat
// + 1 serves as a chat the store does not hold.
constexpr int kChat = 50;

// Ends the whole program when a file cannot be opened. An empty result would look like a missing
// key, and tests that expect a failed unwrap could then pass for the wrong reason.
QByteArray keyRequestData(const char *name)
{
    // The source directory is compiled in, so the tests can start from any working directory but
    // need the source tree at run time.
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/crypto/data/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", name);
    return file.readAll();
}

// Pair a is the signed-in user's, pair b Bob's.
const QByteArray &privateA()
{
    // Static because a reference is returned: the bytes must outlive the call. The file is read at
    // the first call only; the three functions below work alike.
    static const QByteArray key = keyRequestData("test-only-rsa4096-a.key.pem");
    return key;
}
const QByteArray &publicA()
{
    static const QByteArray key = keyRequestData("test-only-rsa4096-a.pub-pkcs1.pem");
    return key;
}
const QByteArray &privateB()
{
    // Only the test itself uses this key, to open the copy of a new dialog key that was wrapped
    // for Bob. The session never gets it.
    static const QByteArray key = keyRequestData("test-only-rsa4096-b.key-pkcs8.pem");
    return key;
}
const QByteArray &publicB()
{
    static const QByteArray key = keyRequestData("test-only-rsa4096-b.pub-pkcs1.pem");
    return key;
}

// A 32-byte key, the size of the dialog keys the client makes, filled with one character so that a
// comparison shows at once which key is held. The character mostly follows the version: key('2')
// goes under version 2.
QByteArray key(char fill)
{
    return QByteArray(32, fill);
}

// Gives the Base64 text in which an answer carries a key. The public key decides the outcome:
// wrapped with publicA() the session can open it, with publicB() it cannot, and the version then
// counts as held but not valid.
QString wrapped(const QByteArray &publicKey, const QByteArray &plainKey)
{
    return QString::fromLatin1(ZK_Crypt::RSA_Encrypt(plainKey, publicKey).toBase64());
}

// One "group_keys" member.
QJsonObject version(const QString &wrappedKey, const char *date = "2024-03-01 10:00:00")
{
    // The answers built here leave the date at its default, so "newest" in the rows below can only
    // mean the highest version number, not the latest date.
    return QJsonObject {{"group_key", wrappedKey}, {"gdate", QString::fromLatin1(date)}};
}

// A dialog is named by userId with chatId 0, a chat by chatId with userId 0. The "my_pub_key"
// field is left to the tests, because its presence helps decide whether the client makes a new
// dialog key.
QJsonObject groupKeyAnswer(int from, int yourId, int userId, int chatId, const QJsonObject &groupKeys,
                           int actionId)
{
    return QJsonObject {{"command", "group_key"}, {"from", from},
                        {"your_id", yourId},      {"user_id", userId},
                        {"chat_id", chatId},      {"group_keys", groupKeys},
                        {"action_id", actionId},  {"currtime", "2024-05-06 07:08:09"}};
}

using Versions = QList<int>;

// Lists the versions held whether or not their key could be opened. With version 1 opened and
// version 2 not, the result is still {1, 2}, so validity has to be checked apart.
Versions versionsOf(const ZKBaseChat *chat)
{
    // Sorted so that comparisons do not depend on the order in which the container hands out its
    // keys.
    Versions versions = chat->groupKeys().keys();
    std::sort(versions.begin(), versions.end());
    return versions;
}

} // namespace

// QtTest calls init and cleanup around each test function, and for a data-driven one around each
// row. The first request in a row therefore has task id 1, which several tables write into their
// answers as a fixed number.
class TestCryptKeyRequests : public QObject
{
    Q_OBJECT

private:
    // The crypt object works on plain pointers to the two objects above it. Declared last, it is
    // also destroyed first; keep that order when adding members.
    std::unique_ptr<QuorvelSettings::Parameters> m_parameters;
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<ZK_Crypt> m_crypt;

    // These look the record up anew at each call. The store owns the records, so the pointers must
    // not be kept past cleanup.
    ZK_User *me() const { return m_store->findUserById(kMe); }
    ZK_User *bob() const { return m_store->findUserById(kBob); }
    ZK_Chat *chat() const { return m_store->findChatById(kChat); }

    // Runs one request/answer round: the request's task id goes into the answer.
    int requestGroupKey(int *runs)
    {
        // The spy lives only for this call and so sees just this request, even when the test has
        // asked before.
        QSignalSpy asked(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        // The callback keeps the pointer until the request is answered or dropped, so the caller's
        // counter has to live at least that long.
        m_crypt->getGroupKey(bob(), [runs] { ++*runs; });
        // The count is checked first, as reading entry 0 of an empty spy is not allowed. The
        // caller gets -1, never a valid id since ids start at 1, when not exactly one question
        // about Bob went out.
        if (asked.count() != 1 || asked.at(0).at(0).toInt() != kBob)
            return -1;
        return asked.at(0).at(1).toInt();
    }

    // An answer for bob's dialog that holds no key but names the user's
    // own: the client makes a new dialog key for it.
    QJsonObject answerWithoutKey(int taskId)
    {
        QJsonObject empty = groupKeyAnswer(kBob, kMe, kBob, 0, {}, taskId);
        // Needed for the new key: without this field the client makes none, as the row "no own
        // public key named" in dialogAnswers_data shows.
        empty.insert("my_pub_key", QString::fromLatin1(publicA()));
        return empty;
    }

private Q_SLOTS:
    // Settings and store have to exist before the crypt object, which is given pointers to both.
    // The private key is in place before any request, so answers can be unwrapped from the start.
    void init()
    {
        m_parameters = std::make_unique<QuorvelSettings::Parameters>(QString());
        m_parameters->setPrivateKey(privateA());
        m_store = std::make_unique<ContactList>();
        const QJsonObject list {
            {"users",
             QJsonArray {QJsonObject {{"id", kMe}, {"name", "Me"}, {"auth", "authed"}},
                         QJsonObject {{"id", kBob}, {"name", "Bob"}, {"auth", "authed"}}}},
            {"chats", QJsonArray {QJsonObject {{"id", kChat}, {"name", "Team"}}}}};
        m_store->loadContactList(list, kMe);
        // The tests use these three pointers without checking them. When this fails, QtTest skips
        // the test function instead of letting it run into a null pointer.
        QVERIFY(me() && bob() && chat());
        m_crypt = std::make_unique<ZK_Crypt>(m_parameters.get(), m_store.get());
    }
    void cleanup()
    {
        // Reverse order of init: the crypt object goes while the store and the settings it points
        // to are still there.
        m_crypt.reset();
        m_store.reset();
        m_parameters.reset();
    }

    // Ids count up from 1, and a task runs at most once, in whatever order its id is called.
    void taskIds()
    {
        int runs = 0;
        QCOMPARE(m_crypt->postTask([&runs] { ++runs; }), 1);
        QCOMPARE(m_crypt->postTask([&runs] { ++runs; }), 2);
        QCOMPARE(m_crypt->postTask([&runs] { ++runs; }), 3);
        m_crypt->runTask(2);
        // Asking for the next id does not use it up: the answer is 4 here and still 4 at the end
        // of the test.
        QCOMPARE(m_crypt->nextTaskId(), 4); // 1 and 3 pending
        m_crypt->runTask(2); // already run: nothing
        m_crypt->runTask(99); // never issued: nothing
        QCOMPARE(runs, 1);
        m_crypt->runTask(1);
        m_crypt->runTask(3);
        QCOMPARE(runs, 3);
        // Not reused: a late answer to a request asked twice names an id
        // that no other request may hold.
        QCOMPARE(m_crypt->nextTaskId(), 4);
    }

    // All four kinds of request draw on one sequence of ids, here 1 to 4 in the order of the
    // calls. An id alone therefore tells requests of different kinds apart.
    void requestSignals()
    {
        QSignalSpy publicKey(m_crypt.get(), &ZK_Crypt::sgGetPublicKey);
        QSignalSpy publicKeys(m_crypt.get(), &ZK_Crypt::sgGetPublicKeys);
        QSignalSpy groupKey(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        QSignalSpy chatKey(m_crypt.get(), &ZK_Crypt::sgGetChatKey);
        m_crypt->getPublicKey(bob(), [] {});
        // This request takes ids rather than records, so Carol can be asked about although the
        // store does not know her.
        m_crypt->getPublicKeys({kBob, kCarol}, [] {});
        m_crypt->getGroupKey(bob(), [] {});
        m_crypt->getChatKey(chat(), [] {});
        QCOMPARE(publicKey.at(0), (QList<QVariant> {kBob, 1}));
        QCOMPARE(publicKeys.at(0).at(0).value<QVector<int>>(), (QVector<int> {kBob, kCarol}));
        QCOMPARE(publicKeys.at(0).at(1).toInt(), 2);
        QCOMPARE(groupKey.at(0), (QList<QVariant> {kBob, 3}));
        QCOMPARE(chatKey.at(0), (QList<QVariant> {kChat, 4}));
    }

    // The answers use the fixed id 1: each row starts with a fresh crypt object and makes a single
    // request.
    void publicKeyAnswers_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("plural");
        QTest::addColumn<QByteArray>("bobKey");
        QTest::newRow("public_key for a known user")
            << QJsonObject {{"user_id", kBob},
                            {"public_key", QString::fromLatin1(publicB())},
                            {"action_id", 1}}
            << false << publicB();
        // Bob was asked for but Carol is answered: his key stays, and no record is made for her.
        // The callback runs all the same.
        QTest::newRow("public_key for an unknown user")
            << QJsonObject {{"user_id", kCarol},
                            {"public_key", QString::fromLatin1(publicB())},
                            {"action_id", 1}}
            << false << QByteArray("old");
        // An answer for the right user that lacks the key is taken as "has no key" and clears the
        // old one; it is not ignored.
        QTest::newRow("public_key without a key empties it")
            << QJsonObject {{"user_id", kBob}, {"action_id", 1}} << false << QByteArray();
        QTest::newRow("fetch: one known, one unknown")
            << QJsonObject {{"payload",
                             QJsonObject {{QString::number(kBob), QString::fromLatin1(publicB())},
                                          {QString::number(kCarol), "carol's key"}}},
                            {"action_id", 1}}
            << true << publicB();
        // A payload of the wrong type changes no key, yet it counts as the answer and ends the
        // wait.
        QTest::newRow("fetch: payload not an object")
            << QJsonObject {{"payload", "nothing"}, {"action_id", 1}} << true << QByteArray("old");
    }
    void publicKeyAnswers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, plural);
        QFETCH(QByteArray, bobKey);
        // A marker that lets the comparison below tell three outcomes apart: replaced, emptied, or
        // left alone.
        bob()->setPublicKey("old");
        int runs = 0;
        if (plural)
            m_crypt->getPublicKeys({kBob, kCarol}, [&runs] { ++runs; });
        else
            m_crypt->getPublicKey(bob(), [&runs] { ++runs; });
        if (plural)
            m_crypt->gotPublicKeys(&answer);
        else
            m_crypt->gotPublicKey(&answer);
        QCOMPARE(bob()->publicKey(), bobKey);
        // Holds for each row, also those whose answer brought nothing usable: otherwise the work
        // waiting for the keys would hang.
        QCOMPARE(runs, 1);
        // Keys for people outside the contact list are dropped; an answer does not add a user.
        QVERIFY(!m_store->findUserById(kCarol));
    }

    // A "keys.public_key.fetch" answer set the key of every user it named,
    // and a "public_key" answer that of the user it named: one the request
    // never asked about, or with no request waiting at all.
    void fetchedKeysOnlyForTheUsersAsked_data()
    {
        // True for a "public_key" answer about one user, false for a "keys.public_key.fetch"
        // answer with a payload.
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("askBob");
        QTest::addColumn<bool>("answersTheRequest");
        QTest::addColumn<QByteArray>("bobKey");
        QTest::newRow("fetch: bob asked for") << false << true << true << publicB();
        QTest::newRow("fetch: only carol asked for") << false << false << true << QByteArray("old");
        QTest::newRow("fetch: bob asked for, another request's id")
            << false << true << false << QByteArray("old");
        QTest::newRow("public_key: bob asked for") << true << true << true << publicB();
        // The request was about the user's own record while the answer names Bob, so the id fits
        // but the person does not.
        QTest::newRow("public_key: the user's own key asked for")
            << true << false << true << QByteArray("old");
        QTest::newRow("public_key: bob asked for, another request's id")
            << true << true << false << QByteArray("old");
    }
    void fetchedKeysOnlyForTheUsersAsked()
    {
        QFETCH(bool, single);
        QFETCH(bool, askBob);
        QFETCH(bool, answersTheRequest);
        QFETCH(QByteArray, bobKey);
        bob()->setPublicKey("old");
        QSignalSpy asked(m_crypt.get(), &ZK_Crypt::sgGetPublicKeys);
        QSignalSpy askedOne(m_crypt.get(), &ZK_Crypt::sgGetPublicKey);
        int runs = 0;
        QJsonObject answer;
        if (single) {
            m_crypt->getPublicKey(askBob ? bob() : me(), [&runs] { ++runs; });
            const int taskId = askedOne.at(0).at(1).toInt();
            // Only one request was made, so its id plus 40 belongs to nobody: for id 1 the answer
            // carries 41.
            answer = {{"user_id", kBob},
                      {"public_key", QString::fromLatin1(publicB())},
                      {"action_id", answersTheRequest ? taskId : taskId + 40}};
            m_crypt->gotPublicKey(&answer);
        } else {
            m_crypt->getPublicKeys(askBob ? QVector<int> {kBob} : QVector<int> {kCarol}, [&runs] { ++runs; });
            const int taskId = asked.at(0).at(1).toInt();
            answer = {{"payload", QJsonObject {{QString::number(kBob), QString::fromLatin1(publicB())}}},
                      {"action_id", answersTheRequest ? taskId : taskId + 40}};
            m_crypt->gotPublicKeys(&answer);
        }
        QCOMPARE(bob()->publicKey(), bobKey);
        // The callback depends on the id alone, the key also on who was asked for. With only Carol
        // asked for, the callback runs once while Bob's key stays "old".
        QCOMPARE(runs, answersTheRequest ? 1 : 0);
    }

    // A version's name ends in two letters, and the number before them is the version: "2ab" is
    // version 2. Whether a new key is made depends on the newest version alone, and only if the
    // private key is there and the answer names the user's own public key.
    void dialogAnswers_data()
    {
        QTest::addColumn<QJsonObject>("groupKeys");
        QTest::addColumn<bool>("privateKey");
        QTest::addColumn<bool>("namesOwnKey"); // the answer carries "my_pub_key"
        QTest::addColumn<Versions>("versions");
        QTest::addColumn<Versions>("validVersions");
        QTest::addColumn<int>("storedAs"); // the version the server stores a new key under; -1: none made
        QTest::newRow("newest unwraps") << QJsonObject {{"1ab", version(wrapped(publicA(), key('1')))},
                                                        {"2ab", version(wrapped(publicA(), key('2')))}}
                                        << true << true << Versions {1, 2} << Versions {1, 2} << -1;
        QTest::newRow("empty table: new key")
            << QJsonObject {} << true << true << Versions {} << Versions {} << 0;
        // Version 1 opens, but that does not help: the newest one counts, and version 2 is wrapped
        // for pair b. The test then stores the new key one higher, as version 3.
        QTest::newRow("version 2 does not unwrap: new key")
            << QJsonObject {{"1ab", version(wrapped(publicA(), key('1')))},
                            {"2ab", version(wrapped(publicB(), key('2')))}}
            << true << true << Versions {1, 2} << Versions {1} << 3;
        // The version is entered although it has no key, so the new key is stored after it, as 2
        // and not as 1.
        QTest::newRow("empty wrapped key is no valid key")
            << QJsonObject {{"1ab", version(QString())}} << true << true << Versions {1} << Versions {} << 2;
        // Nothing can be opened without the private key, which would look like a broken newest
        // version. No replacement is made, since the user could not open that either.
        QTest::newRow("no private key: no new key")
            << QJsonObject {{"1ab", version(wrapped(publicA(), key('1')))}} << false << true << Versions {1}
            << Versions {} << -1;
        QTest::newRow("no own public key named: no new key")
            << QJsonObject {{"1ab", version(wrapped(publicB(), key('1')))}} << true << false << Versions {1}
            << Versions {} << -1;
    }
    // A new dialog key is saved, and the dialog's keys asked for after it;
    // the request's callback runs once the server's answer holds the key.
    void dialogAnswers()
    {
        QFETCH(QJsonObject, groupKeys);
        QFETCH(bool, privateKey);
        QFETCH(bool, namesOwnKey);
        QFETCH(Versions, versions);
        QFETCH(Versions, validVersions);
        QFETCH(int, storedAs);
        // Lets the client wrap a new key for Bob as well; the test opens his copy further down.
        bob()->setPublicKey(publicB());
        if (!privateKey)
            m_parameters->clearPrivateKey();

        QSignalSpy saved(m_crypt.get(), &ZK_Crypt::sgSaveNewGroupKey);
        QSignalSpy asked(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        int runs = 0;
        const int taskId = requestGroupKey(&runs);
        // Stops here if the request round failed, as -1 would make the answer below match no
        // request.
        QVERIFY(taskId > 0);
        QJsonObject answer = groupKeyAnswer(kBob, kMe, kBob, 0, groupKeys, taskId);
        if (namesOwnKey)
            answer.insert("my_pub_key", QString::fromLatin1(publicA()));
        answer.insert("user_pub_key", QString::fromLatin1(publicB()));
        m_crypt->gotGroupKey(&answer);

        QCOMPARE(versionsOf(bob()), versions);
        // Collects the versions whose key was opened, in ascending order as versionsOf gives them.
        Versions valid;
        for (int v : versionsOf(bob()))
            if (bob()->groupKeys().value(v).valid)
                valid << v;
        QCOMPARE(valid, validVersions);
        // No new key expected: the callback has to run at once, and nothing more may be asked or
        // saved.
        if (storedAs < 0) {
            QCOMPARE(saved.count(), 0);
            QCOMPARE(asked.count(), 1); // the request itself
            QCOMPARE(runs, 1);
            return;
        }
        // Saved wrapped for both people, each able to open it, and not used yet.
        QCOMPARE(saved.count(), 1);
        // The signal carries the other person's id, the key wrapped for the user, then the same
        // key wrapped for that person, both as Base64.
        QCOMPARE(saved.at(0).at(0).toInt(), kBob);
        const QByteArray made
            = ZK_Crypt::RSA_Decrypt(QByteArray::fromBase64(saved.at(0).at(1).toByteArray()), privateA());
        QCOMPARE(made.size(), 32);
        QCOMPARE(ZK_Crypt::RSA_Decrypt(QByteArray::fromBase64(saved.at(0).at(2).toByteArray()), privateB()),
                 made);
        // The new key may still lose to one the server stored first, so the caller has to wait
        // until the server has answered the question that follows the save.
        QCOMPARE(runs, 0);
        QVERIFY(m_crypt->awaitsNewDialogKey(kBob));
        QCOMPARE(asked.count(), 2);
        QCOMPARE(asked.last().at(0).toInt(), kBob);

        // The server's answer after the save holds it.
        QJsonObject stored = groupKeys;
        // Adds the saved key to the versions of the first answer, as the server would. With "1ab"
        // and "2ab" there already, it goes in as "3gk".
        stored.insert(QStringLiteral("%1gk").arg(storedAs), version(wrapped(publicA(), made)));
        // This answers the question sent after the save, so it carries that question's id and not
        // the first one's.
        QJsonObject confirmed = groupKeyAnswer(kBob, kMe, kBob, 0, stored, asked.last().at(1).toInt());
        confirmed.insert("my_pub_key", QString::fromLatin1(publicA()));
        m_crypt->gotGroupKey(&confirmed);
        QCOMPARE(runs, 1);
        QCOMPARE(bob()->groupKey(storedAs), made);
        QCOMPARE(bob()->maxKeyVersion(), storedAs);
        QVERIFY(!m_crypt->awaitsNewDialogKey(kBob));
        // In the row with the broken version 2, that version is in this answer too. Version 3 is
        // now the newest and opens, so no further key is made.
        QCOMPARE(saved.count(), 1);
    }

    // What the server answers after the save of a new dialog key decides
    // which key the dialog uses; a held key is never replaced.
    void newDialogKeySettles_data()
    {
        // The new key is random and not known when the table is built, so a marker word takes its
        // place. The position in the list is the version, starting at 0.
        QTest::addColumn<QByteArrayList>("storedKeys"); // by version; "ours" stands for the saved key
        QTest::addColumn<QByteArrayList>("heldKeys"); // afterwards, by version
        QTest::newRow("ours stored") << QByteArrayList {"ours"} << QByteArrayList {"ours"};
        // Both sides made a key and Bob's reached the server first. The client then uses his, and
        // its own is not offered a second time.
        QTest::newRow("bob's stored first") << QByteArrayList {key('b')} << QByteArrayList {key('b')};
        QTest::newRow("bob's first, ours after it")
            << QByteArrayList {key('b'), "ours"} << QByteArrayList {key('b'), "ours"};
        // Even when the server kept nothing, the callbacks run and no other save follows. The wait
        // ends without a key instead of turning into a loop of saves.
        QTest::newRow("nothing stored") << QByteArrayList {} << QByteArrayList {};
    }
    void newDialogKeySettles()
    {
        QFETCH(QByteArrayList, storedKeys);
        QFETCH(QByteArrayList, heldKeys);
        bob()->setPublicKey(publicB());
        QSignalSpy saved(m_crypt.get(), &ZK_Crypt::sgSaveNewGroupKey);
        QSignalSpy asked(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        int runs = 0;
        int laterRuns = 0;
        const int first = requestGroupKey(&runs);
        // A second request for the same dialog, sent before the first is answered. It has its own
        // id and its own counter, so the two callbacks can be told apart.
        m_crypt->getGroupKey(bob(), [&laterRuns] { ++laterRuns; });
        const int second = asked.last().at(1).toInt();
        QJsonObject empty = answerWithoutKey(first);
        m_crypt->gotGroupKey(&empty);
        QCOMPARE(saved.count(), 1);
        // The only way to learn the random key: open the copy that was wrapped for the user.
        const QByteArray ours
            = ZK_Crypt::RSA_Decrypt(QByteArray::fromBase64(saved.at(0).at(1).toByteArray()), privateA());
        // Read now, while the question that follows the save is the last one recorded.
        const int confirm = asked.last().at(1).toInt();
        // The second request was answered before the save reached the
        // server: it waits too, and no second key is made.
        empty.insert("action_id", second);
        m_crypt->gotGroupKey(&empty);
        QCOMPARE(saved.count(), 1);
        // The counters only go up, so a sum of 0 means that neither callback has run.
        QCOMPARE(runs + laterRuns, 0);

        QJsonObject versions;
        for (int v = 0; v < storedKeys.size(); ++v)
            versions.insert(
                QStringLiteral("%1gk").arg(v),
                version(wrapped(publicA(), storedKeys.at(v) == "ours" ? ours : storedKeys.at(v))));
        // A single answer, to the question after the save, has to release both waiting requests;
        // the second id is not answered again before the checks.
        QJsonObject after = groupKeyAnswer(kBob, kMe, kBob, 0, versions, confirm);
        after.insert("my_pub_key", QString::fromLatin1(publicA()));
        m_crypt->gotGroupKey(&after);
        QCOMPARE(runs, 1);
        QCOMPARE(laterRuns, 1);
        QVERIFY(!m_crypt->awaitsNewDialogKey(kBob));
        QCOMPARE(saved.count(), 1);
        QByteArrayList held;
        // Turns the random key back into the marker word, so the result can be compared with the
        // table.
        for (int v : versionsOf(bob()))
            held << (bob()->groupKey(v) == ours ? QByteArray("ours") : bob()->groupKey(v));
        QCOMPARE(held, heldKeys);

        // A late copy of an answer runs nothing again.
        if (heldKeys.isEmpty())
            return;
        // Both ids were used up above. The empty answer in particular must not lead to another new
        // key.
        m_crypt->gotGroupKey(&after);
        m_crypt->gotGroupKey(&empty);
        QCOMPARE(runs, 1);
        QCOMPARE(laterRuns, 1);
        QCOMPARE(saved.count(), 1);
    }

    // A save that went with the link is made again on the next one, once,
    // with the same key; the callback runs when the server holds it.
    void newDialogKeySavedAgainAfterSignIn()
    {
        bob()->setPublicKey(publicB());
        QSignalSpy saved(m_crypt.get(), &ZK_Crypt::sgSaveNewGroupKey);
        QSignalSpy asked(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        int runs = 0;
        // The request is made while the answer is being built; once the answer is delivered, a new
        // key exists and its save is under way.
        QJsonObject empty = answerWithoutKey(requestGroupKey(&runs));
        m_crypt->gotGroupKey(&empty);
        QCOMPARE(saved.count(), 1);
        const int confirm = asked.last().at(1).toInt();

        // Signed in again: the question after the save is asked again, as it was.
        const int askedBefore = asked.count();
        // Tells the crypt object that a new link is signed in. The save itself is not repeated
        // here: first the question goes out again, and only its answer shows whether the key
        // arrived.
        m_crypt->linkSignedIn();
        QCOMPARE(asked.count(), askedBefore + 1);
        QCOMPARE(asked.last().at(1).toInt(), confirm);
        QCOMPARE(saved.count(), 1);
        // The server still holds no key, so the first save was lost. Unlike the empty answer in
        // newDialogKeySettles, this one follows a new sign-in and leads to a second save.
        empty.insert("action_id", confirm);
        m_crypt->gotGroupKey(&empty);
        QCOMPARE(saved.count(), 2);
        // Person and both wrapped texts are the same as before, so the dialog cannot end up with
        // two different keys.
        QCOMPARE(saved.at(1), saved.at(0));
        QCOMPARE(runs, 0);

        const QByteArray ours
            = ZK_Crypt::RSA_Decrypt(QByteArray::fromBase64(saved.at(0).at(1).toByteArray()), privateA());
        // The id is taken from the latest question, as the second save may have been followed by
        // another one. "my_pub_key" is not needed here because the key opens.
        QJsonObject after = groupKeyAnswer(kBob, kMe, kBob, 0, {{"0gk", version(wrapped(publicA(), ours))}},
                                           asked.last().at(1).toInt());
        m_crypt->gotGroupKey(&after);
        QCOMPARE(runs, 1);
        QCOMPARE(bob()->groupKey(0), ours);
        // With the key confirmed nothing is left to repeat, so a further sign-in saves nothing.
        m_crypt->linkSignedIn();
        QCOMPARE(saved.count(), 2);
    }

    // Another account signing in (or a sign-out) drops a new key made for
    // the one before: it is not saved again. The request that waited for it
    // was once asked again under the next account, and its answer ran the
    // old session's callback: it is dropped with it.
    void anotherAccountDropsTheNewKey()
    {
        bob()->setPublicKey(publicB());
        QSignalSpy saved(m_crypt.get(), &ZK_Crypt::sgSaveNewGroupKey);
        QSignalSpy asked(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        int runs = 0;
        const int taskId = requestGroupKey(&runs);
        QJsonObject empty = answerWithoutKey(taskId);
        m_crypt->gotGroupKey(&empty);
        QVERIFY(m_crypt->awaitsNewDialogKey(kBob));

        // Has to drop both the unsaved key and the request waiting for it. If either stayed, the
        // next sign-in would ask or save again on behalf of the old session.
        m_crypt->forgetRequests();
        QVERIFY(!m_crypt->awaitsNewDialogKey(kBob));
        QVERIFY(!m_crypt->hasTask(taskId));
        const int askedBefore = asked.count();
        m_crypt->linkSignedIn();
        QCOMPARE(saved.count(), 1);
        QCOMPARE(asked.count(), askedBefore);
        // The private key has not changed, so this key could be opened. It is kept out only
        // because its task id is no longer waiting.
        QJsonObject held
            = groupKeyAnswer(kBob, kMe, kBob, 0, {{"0gk", version(wrapped(publicA(), key('n')))}}, taskId);
        // Has to come before the call that logs the warning. QtTest also fails the test when the
        // expected message does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("group_key that answers no waiting request"));
        m_crypt->gotGroupKey(&held);
        QCOMPARE(runs, 0);
        QVERIFY(bob()->groupKey(0).isEmpty());
    }

    // Requests of every kind still waiting when the session ends are neither
    // asked again at the next sign-in nor run by a late answer.
    void sessionEndDropsWaitingRequests()
    {
        QSignalSpy askedPublic(m_crypt.get(), &ZK_Crypt::sgGetPublicKey);
        QSignalSpy askedPublics(m_crypt.get(), &ZK_Crypt::sgGetPublicKeys);
        QSignalSpy askedDialog(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        QSignalSpy askedChat(m_crypt.get(), &ZK_Crypt::sgGetChatKey);
        int runs = 0;
        // Two of the requests name this object as their requester and two name none: both sorts
        // have to be dropped.
        QObject context;
        m_crypt->getPublicKey(
            bob(), [&runs] { ++runs; }, &context);
        m_crypt->getPublicKeys({kBob}, [&runs] { ++runs; });
        m_crypt->getGroupKey(
            bob(), [&runs] { ++runs; }, &context);
        m_crypt->getChatKey(chat(), [&runs] { ++runs; });
        QCOMPARE(askedPublic.count() + askedPublics.count() + askedDialog.count() + askedChat.count(), 4);

        m_crypt->forgetRequests();
        m_crypt->linkSignedIn();
        // Still the four signals from before: the sign-in has asked nothing again.
        QCOMPARE(askedPublic.count() + askedPublics.count() + askedDialog.count() + askedChat.count(), 4);
        QJsonObject publicAnswer {{"user_id", kBob},
                                  {"public_key", QString::fromLatin1(publicB())},
                                  {"action_id", askedPublic.first().at(1).toInt()}};
        m_crypt->gotPublicKey(&publicAnswer);
        QCOMPARE(runs, 0);
    }

    // A request whose answer went with the link is asked again, once per
    // sign-in and under its own id, and its callback runs once.
    void unansweredRequestsAskedAgain_data()
    {
        // Index into the array of spies in the test, so the order there has to match these
        // numbers.
        QTest::addColumn<int>("kind");
        QTest::newRow("public key") << 0;
        QTest::newRow("public keys") << 1;
        QTest::newRow("dialog key") << 2;
        QTest::newRow("chat key") << 3;
    }
    void unansweredRequestsAskedAgain()
    {
        QFETCH(int, kind);
        QSignalSpy publicKey(m_crypt.get(), &ZK_Crypt::sgGetPublicKey);
        QSignalSpy publicKeys(m_crypt.get(), &ZK_Crypt::sgGetPublicKeys);
        QSignalSpy groupKey(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        QSignalSpy chatKey(m_crypt.get(), &ZK_Crypt::sgGetChatKey);
        QSignalSpy *spies[] = {&publicKey, &publicKeys, &groupKey, &chatKey};
        QSignalSpy &spy = *spies[kind];
        // Counts all four kinds together, so that a request repeated as the wrong kind would show
        // up as well.
        const auto askedCount
            = [&] { return publicKey.count() + publicKeys.count() + groupKey.count() + chatKey.count(); };
        int runs = 0;
        const auto done = [&runs] { ++runs; };
        // Has to live to the end of the test: a request whose requester is gone is neither asked
        // again nor has its callback run.
        QObject requester;
        switch (kind) {
        case 0:
            m_crypt->getPublicKey(bob(), done, &requester);
            break;
        case 1:
            m_crypt->getPublicKeys({kBob}, done, &requester);
            break;
        case 2:
            m_crypt->getGroupKey(bob(), done, &requester);
            break;
        default:
            m_crypt->getChatKey(chat(), done, &requester);
            break;
        }
        // Another requester's, gone before the sign-in: not asked again.
        auto gone = std::make_unique<QObject>();
        // For kind 0 this adds a second signal to the same spy. The request under test came first,
        // which is why it is read with first() below.
        m_crypt->getPublicKey(
            bob(), [] {}, gone.get());
        const int goneTask = publicKey.last().at(1).toInt();
        gone.reset();
        QCOMPARE(askedCount(), 2);
        QCOMPARE(spy.count(), kind == 0 ? 2 : 1);
        const QList<QVariant> first = spy.first();

        m_crypt->linkSignedIn();
        // Two requests were made and one is repeated, which gives 3. It would be 4 if the one
        // without a requester were asked again.
        QCOMPARE(askedCount(), 3);
        // Same target and same id as at first, so a late answer to the first question would fit
        // the repeated one too.
        QCOMPARE(spy.last(), first);
        // The sign-in also clears the abandoned task away, so it does not stay in the list of
        // waiting requests.
        QVERIFY(!m_crypt->hasTask(goneTask));

        const int taskId = first.at(1).toInt();
        QJsonObject answer;
        switch (kind) {
        case 0:
            answer
                = {{"user_id", kBob}, {"public_key", QString::fromLatin1(publicB())}, {"action_id", taskId}};
            // Delivered twice, as when the answers to both the first and the repeated question
            // arrive. Only one may run the callback.
            m_crypt->gotPublicKey(&answer);
            m_crypt->gotPublicKey(&answer);
            break;
        case 1:
            answer = {{"payload", QJsonObject {{QString::number(kBob), QString::fromLatin1(publicB())}}},
                      {"action_id", taskId}};
            m_crypt->gotPublicKeys(&answer);
            m_crypt->gotPublicKeys(&answer);
            break;
        default:
            // Kind 2 becomes a dialog answer with user 2 and chat 0, kind 3 a chat answer with
            // user 0 and chat 50.
            answer = groupKeyAnswer(kMe, kMe, kind == 2 ? kBob : 0, kind == 2 ? 0 : kChat,
                                    {{"1ab", version(wrapped(publicA(), key('1')))}}, taskId);
            m_crypt->gotGroupKey(&answer);
            m_crypt->gotGroupKey(&answer);
            break;
        }
        QCOMPARE(runs, 1);
        // The request is answered, so another sign-in leaves the total at 3.
        m_crypt->linkSignedIn();
        QCOMPARE(askedCount(), 3);
    }

    // An answer only adds: versions it does not carry stay, a held valid key
    // is not replaced, a version held without a key takes the one that unwraps.
    void answersOnlyAdd()
    {
        // The three starting cases: version 1 has a good key, version 2 is known without a key,
        // and version 7 is missing from the answer to come.
        bob()->setGroupKeys({{1, {QDateTime::currentDateTime(), true, key('1')}},
                             {2, {QDateTime::currentDateTime(), false, QByteArray()}},
                             {7, {QDateTime::currentDateTime(), true, key('7')}}});
        QSignalSpy saved(m_crypt.get(), &ZK_Crypt::sgSaveNewGroupKey);
        int runs = 0;
        // The server sends a different key under version 1, which must lose to the held one, and a
        // usable key under version 2, which fills the gap.
        QJsonObject answer = groupKeyAnswer(
            kBob, kMe, kBob, 0,
            {{"1ab", version(wrapped(publicA(), key('x')))}, {"2ab", version(wrapped(publicA(), key('2')))}},
            requestGroupKey(&runs));
        m_crypt->gotGroupKey(&answer);
        QCOMPARE(versionsOf(bob()), (Versions {1, 2, 7}));
        QCOMPARE(bob()->groupKey(1), key('1'));
        QCOMPARE(bob()->groupKey(2), key('2'));
        QCOMPARE(bob()->groupKey(7), key('7'));
        QCOMPARE(saved.count(), 0);
        QCOMPARE(runs, 1);

        // A second round with a version above those held: it is added, and the earlier ones are
        // not touched.
        QJsonObject again = groupKeyAnswer(
            kBob, kMe, kBob, 0, {{"8ab", version(wrapped(publicA(), key('8')))}}, requestGroupKey(&runs));
        m_crypt->gotGroupKey(&again);
        QCOMPARE(bob()->groupKey(8), key('8'));
        QCOMPARE(runs, 2);
    }

    // Guards against a "group_key" adding keys that were not asked for: one
    // that no waiting request asked for, or one that names another
    // conversation than its request did, adds nothing and runs nothing.
    void answersToNothingAskedAddNothing_data()
    {
        QTest::addColumn<QString>("asked"); // "", "dialog" (bob) or "chat"
        QTest::addColumn<int>("userId");
        QTest::addColumn<int>("chatId");
        QTest::addColumn<bool>("answeredBefore");
        QTest::newRow("nobody asked: own dialog") << QString() << kMe << 0 << false;
        QTest::newRow("nobody asked: bob's dialog") << QString() << kBob << 0 << false;
        QTest::newRow("nobody asked: chat") << QString() << 0 << kChat << false;
        QTest::newRow("bob's dialog asked: own dialog answered") << "dialog" << kMe << 0 << false;
        QTest::newRow("bob's dialog asked: chat answered") << "dialog" << 0 << kChat << false;
        QTest::newRow("chat asked: bob's dialog answered") << "chat" << kBob << 0 << false;
        // A chat was asked for and a chat is answered, but with id 51 instead of 50: the kind of
        // conversation alone is not enough.
        QTest::newRow("chat asked: another chat answered") << "chat" << 0 << kChat + 1 << false;
        // Right dialog and right id, but the first answer has used the task up: an id is good for
        // one answer only.
        QTest::newRow("bob's dialog answered before") << "dialog" << kBob << 0 << true;
    }
    void answersToNothingAskedAddNothing()
    {
        QFETCH(QString, asked);
        QFETCH(int, userId);
        QFETCH(int, chatId);
        QFETCH(bool, answeredBefore);
        int runs = 0;
        // Stays in use when nothing is asked, and is then an id that was never given out.
        int taskId = 77;
        if (asked == QLatin1String("dialog")) {
            taskId = requestGroupKey(&runs);
        } else if (asked == QLatin1String("chat")) {
            QSignalSpy chatAsked(m_crypt.get(), &ZK_Crypt::sgGetChatKey);
            m_crypt->getChatKey(chat(), [&runs] { ++runs; });
            taskId = chatAsked.at(0).at(1).toInt();
        }
        if (answeredBefore) {
            QJsonObject first
                = groupKeyAnswer(kMe, kMe, kBob, 0, {{"1gk", version(wrapped(publicA(), key('1')))}}, taskId);
            m_crypt->gotGroupKey(&first);
            QCOMPARE(runs, 1);
        }
        // Taken after the optional first answer, so the comparison below shows only what the stray
        // answer did.
        const QList<Versions> held {versionsOf(me()), versionsOf(bob()), versionsOf(chat())};
        QSignalSpy saved(m_crypt.get(), &ZK_Crypt::sgSaveNewGroupKey);
        QSignalSpy unblocked(chat(), &ZK_Chat::sgUnblockPanel);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("group_key that answers no waiting request"));
        // Version 5 is wrapped for the user and would open, so it would show up in the lists if
        // the answer were taken.
        QJsonObject answer = groupKeyAnswer(kMe, kMe, userId, chatId,
                                            {{"5gk", version(wrapped(publicA(), key('s')))}}, taskId);
        answer.insert("my_pub_key", QString::fromLatin1(publicA()));
        m_crypt->gotGroupKey(&answer);

        QCOMPARE((QList<Versions> {versionsOf(me()), versionsOf(bob()), versionsOf(chat())}), held);
        QCOMPARE(runs, answeredBefore ? 1 : 0);
        // A request whose id came with the wrong conversation goes on waiting, so the proper
        // answer can still arrive. One answered before, or never made, has no task.
        QCOMPARE(m_crypt->hasTask(taskId), !asked.isEmpty() && !answeredBefore);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(unblocked.count(), 0);
    }

    // A contact list that names another key for the signed-in user leaves
    // the own record with the own key, and the remembered keys without one.
    void ownRecordKeepsTheOwnKey()
    {
        // Puts Bob's key into the user's own record, as a wrong contact list would;
        // takeContactKeys then has to set it right from the private key.
        me()->setPublicKey(publicB());
        m_crypt->takeContactKeys();
        QVERIFY(m_crypt->isOwnPublicKey(me()->publicKey()));
        QCOMPARE(m_crypt->contactKeys()->state(kMe), ContactKeys::KeyState::Unknown);
        m_parameters->clearPrivateKey();
        me()->setPublicKey(publicB());
        m_crypt->takeContactKeys();
        // Without a private key there is nothing to derive the own key from. The record is then
        // emptied rather than left with the wrong key.
        QVERIFY(me()->publicKey().isEmpty());
    }

    // Each reconnect brings the whole list again, every key in a text of its
    // own: the same text, or the same key in another layout, is no change;
    // another key is one, however often the same text came before.
    void reloadedListsAreCheckedKeyByKey_data()
    {
        QTest::addColumn<QByteArray>("named");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QByteArray>("remembered");
        const auto known = int(ContactKeys::KeyState::Known);
        QTest::newRow("same text") << publicA() << known << 0 << publicA();
        // The text differs but the key inside is the same, so no change is reported, and the text
        // remembered first is kept.
        QTest::newRow("same key, another layout")
            << keyRequestData("test-only-rsa4096-a.pub-spki.pem") << known << 0 << publicA();
        // Two rounds are loaded but one change is reported: the first round remembers the new key.
        // The state stays at Changed in the second round as well.
        QTest::newRow("another key") << publicB() << int(ContactKeys::KeyState::Changed) << 1 << publicB();
        // The frame of a key with nothing readable in it. Bob's record takes this text over, but
        // the remembered key stays, so it can still be compared with a later one.
        QTest::newRow("no key") << QByteArray(
            "-----BEGIN RSA PUBLIC KEY-----\nnone\n-----END RSA PUBLIC KEY-----\n")
                                << known << 0 << publicA();
    }
    void reloadedListsAreCheckedKeyByKey()
    {
        QFETCH(QByteArray, named);
        QFETCH(int, state);
        QFETCH(int, changes);
        QFETCH(QByteArray, remembered);
        // Bob's key is pair a's here: what counts is the text the server names.
        const auto reload = [this](const QByteArray &bobsKey) {
            // The list has the same people each time and only Bob's key varies, so differences in
            // the result come from that key alone.
            const QJsonObject list {
                {"users",
                 QJsonArray {QJsonObject {{"id", kMe}, {"name", "Me"}, {"auth", "authed"}},
                             QJsonObject {{"id", kBob},
                                          {"name", "Bob"},
                                          {"auth", "authed"},
                                          {"pub_key", QString::fromLatin1(bobsKey)}}}},
                {"chats", QJsonArray {QJsonObject {{"id", kChat}, {"name", "Team"}}}}};
            m_store->loadContactList(list, kMe);
            m_crypt->takeContactKeys();
        };
        ContactKeys *keys = m_crypt->contactKeys();
        QSignalSpy changed(keys, &ContactKeys::keyChanged);
        // The first load makes the key known and the second repeats it, so the state is Known with
        // no change reported before the row's own key arrives.
        reload(publicA());
        reload(publicA());
        QCOMPARE(keys->state(kBob), ContactKeys::KeyState::Known);
        QCOMPARE(changed.count(), 0);

        const bool readable = !ZK_Crypt::publicKeyDer(named).isEmpty();
        // Two rounds, because a key must be judged the same way when it comes again: no second
        // report of the same change, and no unreadable text accepted later.
        for (int round = 0; round < 2; ++round) {
            // One expected message covers one warning, so it is set up again in each round.
            if (!readable)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("names no readable key"));
            reload(named);
            QCOMPARE(bob()->publicKey(), named);
            QCOMPARE(int(keys->state(kBob)), state);
            QCOMPARE(changed.count(), changes);
            QCOMPARE(keys->rememberedKey(kBob), remembered);
        }
    }

    // The own public key is the half of the session's private key, in either PEM form.
    void ownPublicKey()
    {
        QVERIFY(m_crypt->isOwnPublicKey(publicA()));
        QVERIFY(m_crypt->isOwnPublicKey(keyRequestData("test-only-rsa4096-a.pub-spki.pem")));
        QVERIFY(m_crypt->isOwnPublicKey(m_crypt->ownPublicKey()));
        QVERIFY(!m_crypt->isOwnPublicKey(publicB()));
        QVERIFY(!m_crypt->isOwnPublicKey("not a key"));
        // A round trip: the key is wrapped with the public half derived from the private key, and
        // pair a's private key opens it again.
        QCOMPARE(
            ZK_Crypt::RSA_Decrypt(QByteArray::fromBase64(m_crypt->encodeOwnGroupKey(key('o'))), privateA()),
            key('o'));
        // Once the private key is cleared, a public key derived earlier must not be used any more:
        // even pair a's key no longer counts as the user's own.
        m_parameters->clearPrivateKey();
        QVERIFY(m_crypt->ownPublicKey().isEmpty());
        QVERIFY(m_crypt->encodeOwnGroupKey(key('o')).isEmpty());
        QVERIFY(!m_crypt->isOwnPublicKey(publicA()));
    }

    void foreignAnswers_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("yourId");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("to me") << kBob << kMe << true;
        // An answer sent by the user to Carol is accepted although the store does not hold her:
        // one side being the user is enough.
        QTest::newRow("from me") << kMe << kCarol << true;
        QTest::newRow("neither") << kBob << kCarol << false;
    }
    void foreignAnswers()
    {
        QFETCH(int, from);
        QFETCH(int, yourId);
        QFETCH(bool, accepted);
        int runs = 0;
        const int taskId = requestGroupKey(&runs);
        QJsonObject answer
            = groupKeyAnswer(from, yourId, kBob, 0, {{"1ab", version(wrapped(publicA(), key('1')))}}, taskId);
        m_crypt->gotGroupKey(&answer);
        QCOMPARE(runs, accepted ? 1 : 0);
        QCOMPARE(bob()->groupKeys().size(), accepted ? 1 : 0);
        // A refused answer does not use the task up; the request is still open for the proper one.
        QCOMPARE(m_crypt->hasTask(taskId), !accepted);
    }

    // The input panel is unblocked when the newest version opens, whatever the older ones do. For
    // a failed newest version no new key is made, unlike in a dialog.
    void chatAnswers_data()
    {
        QTest::addColumn<QJsonObject>("groupKeys");
        QTest::addColumn<Versions>("versions");
        QTest::addColumn<int>("unblocked");
        QTest::newRow("newest unwraps") << QJsonObject {{"1ab", version(wrapped(publicB(), key('1')))},
                                                        {"2ab", version(wrapped(publicA(), key('2')))}}
                                        << Versions {1, 2} << 1;
        // The opposite of the row before: version 1 opens and version 2 does not, so the panel
        // stays blocked.
        QTest::newRow("newest does not unwrap")
            << QJsonObject {{"1ab", version(wrapped(publicA(), key('1')))},
                            {"2ab", version(wrapped(publicB(), key('2')))}}
            << Versions {1, 2} << 0;
        QTest::newRow("digit and two letters")
            << QJsonObject {{"5xy", version(wrapped(publicA(), key('5')))}} << Versions {5} << 1;
        // Nothing is left once the last two characters are taken off, and that is read as version
        // 0.
        QTest::newRow("two characters read as 0")
            << QJsonObject {{"ab", version(wrapped(publicA(), key('0')))}} << Versions {0} << 1;
        QTest::newRow("empty answer adds nothing") << QJsonObject {} << Versions {} << 0;
    }
    void chatAnswers()
    {
        QFETCH(QJsonObject, groupKeys);
        QFETCH(Versions, versions);
        QFETCH(int, unblocked);
        QSignalSpy unblock(chat(), &ZK_Chat::sgUnblockPanel);
        QSignalSpy saved(m_crypt.get(), &ZK_Crypt::sgSaveNewGroupKey);
        int runs = 0;
        m_crypt->getChatKey(chat(), [&runs] { ++runs; });
        QJsonObject answer = groupKeyAnswer(kMe, kMe, 0, kChat, groupKeys, 1);
        // In a dialog this field would allow a new key to be made. It is set here to show that a
        // chat gets none even so.
        answer.insert("my_pub_key", QString::fromLatin1(publicA()));
        m_crypt->gotGroupKey(&answer);
        QCOMPARE(versionsOf(chat()), versions);
        QCOMPARE(unblock.count(), unblocked);
        QCOMPARE(saved.count(), 0); // chats never get a key made here
        QCOMPARE(runs, 1);
    }

    // A version that fails to unwrap keeps the valid key already held for it.
    void failedUnwrapKeepsHeldKey()
    {
        // Version 2 is held with a good key, while the answer below brings the same version
        // wrapped for pair b.
        bob()->setGroupKey(2, {QDateTime(QDate(2024, 1, 1), QTime(0, 0)), true, key('2')});
        QSignalSpy saved(m_crypt.get(), &ZK_Crypt::sgSaveNewGroupKey);
        int runs = 0;
        QJsonObject answer = groupKeyAnswer(
            kBob, kMe, kBob, 0,
            {{"1ab", version(wrapped(publicA(), key('1')))}, {"2ab", version(wrapped(publicB(), key('x')))}},
            requestGroupKey(&runs));
        // Makes a new key possible, so the check that nothing is saved means something: the held
        // key of version 2 counts as the newest valid one.
        answer.insert("my_pub_key", QString::fromLatin1(publicA()));
        m_crypt->gotGroupKey(&answer);
        QCOMPARE(bob()->groupKey(2), key('2'));
        QVERIFY(bob()->groupKeys().value(2).valid);
        QCOMPARE(bob()->groupKey(1), key('1'));
        QCOMPARE(saved.count(), 0);
    }

    // A requester destroyed before the answer never gets its callback; the keys are stored anyway.
    void callbackOfGoneRequesterIsDropped()
    {
        auto requester = std::make_unique<QObject>();
        int runs = 0;
        QSignalSpy asked(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        m_crypt->getGroupKey(
            bob(), [&runs] { ++runs; }, requester.get());
        const int taskId = asked.at(0).at(1).toInt();
        // Destroyed after asking and before the answer, so the request is still listed when its
        // requester has gone.
        requester.reset();
        QJsonObject answer
            = groupKeyAnswer(kBob, kMe, kBob, 0, {{"1ab", version(wrapped(publicA(), key('1')))}}, taskId);
        m_crypt->gotGroupKey(&answer);
        QCOMPARE(runs, 0);
        // The answer uses the task up even though there is no callback to run.
        QVERIFY(!m_crypt->hasTask(taskId));
        QCOMPARE(bob()->groupKey(1), key('1'));
    }

    // Keys asked for work nobody waits on are unwrapped on the worker: the
    // answer's delivery takes none of them, and the callback runs once they
    // are held.
    void backgroundAnswersUnwrapOnTheWorker_data()
    {
        QTest::addColumn<bool>("isChat");
        QTest::newRow("dialog") << false;
        QTest::newRow("chat") << true;
    }
    void backgroundAnswersUnwrapOnTheWorker()
    {
        QFETCH(bool, isChat);
        QSignalSpy askedDialog(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        QSignalSpy askedChat(m_crypt.get(), &ZK_Crypt::sgGetChatKey);
        QSignalSpy unblock(chat(), &ZK_Chat::sgUnblockPanel);
        int runs = 0;
        // Apart from the call used, these are the same requests as elsewhere: they send the same
        // signals and take the same answers.
        if (isChat)
            m_crypt->getChatKeyInBackground(chat(), [&runs] { ++runs; });
        else
            m_crypt->getGroupKeyInBackground(bob(), [&runs] { ++runs; });
        QSignalSpy &asked = isChat ? askedChat : askedDialog;
        QCOMPARE(asked.count(), 1);
        const QJsonObject versions {{"1ab", version(wrapped(publicA(), key('1')))},
                                    {"2ab", version(wrapped(publicA(), key('2')))}};
        QJsonObject answer = isChat ? groupKeyAnswer(kMe, kMe, 0, kChat, versions, asked.at(0).at(1).toInt())
                                    : groupKeyAnswer(kBob, kMe, kBob, 0, versions, asked.at(0).at(1).toInt());
        m_crypt->gotGroupKey(&answer);
        // The cast gives both branches one type, so the checks below serve the dialog and the chat
        // alike.
        ZKBaseChat *target = isChat ? static_cast<ZKBaseChat *>(chat()) : bob();
        // Checked straight after the delivery: neither callback nor keys yet. QTRY_COMPARE then
        // lets the event loop run until the worker's result has been taken.
        QCOMPARE(runs, 0);
        QVERIFY(target->groupKeys().isEmpty());
        QTRY_COMPARE(runs, 1);
        QCOMPARE(target->groupKey(1), key('1'));
        QCOMPARE(target->groupKey(2), key('2'));
        // The panel is unblocked on this path too, once for the answer and not once for each
        // version.
        QCOMPARE(unblock.count(), isChat ? 1 : 0);
    }

    // An answer that comes while another is being unwrapped waits for it:
    // taken first, the empty answer below would have made a new dialog key
    // although the server holds one.
    void answersAreTakenInTheOrderTheyCame()
    {
        bob()->setPublicKey(publicB());
        QSignalSpy saved(m_crypt.get(), &ZK_Crypt::sgSaveNewGroupKey);
        QSignalSpy asked(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        int walkRuns = 0;
        int paneRuns = 0;
        // The order matters: the background request gets the first id, and its answer is delivered
        // first and goes to the worker.
        m_crypt->getGroupKeyInBackground(bob(), [&walkRuns] { ++walkRuns; });
        m_crypt->getGroupKey(bob(), [&paneRuns] { ++paneRuns; });
        QCOMPARE(asked.count(), 2);
        QJsonObject held = groupKeyAnswer(
            kBob, kMe, kBob, 0, {{"1ab", version(wrapped(publicA(), key('1')))}}, asked.at(0).at(1).toInt());
        QJsonObject empty = answerWithoutKey(asked.at(1).at(1).toInt());
        m_crypt->gotGroupKey(&held);
        m_crypt->gotGroupKey(&empty);
        // This answer would normally be taken at once. It is held back because the one before it
        // is still being unwrapped.
        QCOMPARE(paneRuns, 0);
        QTRY_COMPARE(paneRuns, 1);
        // Already 1 when the second callback has run, which shows that the first answer was taken
        // before it.
        QCOMPARE(walkRuns, 1);
        QCOMPARE(saved.count(), 0);
        QVERIFY(!m_crypt->awaitsNewDialogKey(kBob));
        QCOMPARE(bob()->groupKey(1), key('1'));

        // Nothing is being unwrapped any more: an answer is taken at once again.
        m_crypt->getGroupKey(bob(), [&paneRuns] { ++paneRuns; });
        // Taken within the call itself: the count is checked without waiting for events.
        QJsonObject again = groupKeyAnswer(
            kBob, kMe, kBob, 0, {{"2ab", version(wrapped(publicA(), key('2')))}}, asked.last().at(1).toInt());
        m_crypt->gotGroupKey(&again);
        QCOMPARE(paneRuns, 2);
        QCOMPARE(bob()->groupKey(2), key('2'));
    }

    // An answer still being unwrapped when the session ends neither runs
    // its callback nor adds its keys; the next session's answers are taken
    // at once.
    void sessionEndDropsAnswersBeingUnwrapped()
    {
        QSignalSpy asked(m_crypt.get(), &ZK_Crypt::sgGetGroupKey);
        int oldRuns = 0;
        m_crypt->getGroupKeyInBackground(bob(), [&oldRuns] { ++oldRuns; });
        QJsonObject late = groupKeyAnswer(
            kBob, kMe, kBob, 0, {{"1ab", version(wrapped(publicA(), key('1')))}}, asked.last().at(1).toInt());
        m_crypt->gotGroupKey(&late);
        // Called after the answer was handed over and before its result is taken, so the keys come
        // back to a session that no longer wants them.
        m_crypt->forgetRequests();

        int newRuns = 0;
        m_crypt->getGroupKey(bob(), [&newRuns] { ++newRuns; });
        QJsonObject now = groupKeyAnswer(kBob, kMe, kBob, 0, {{"2ab", version(wrapped(publicA(), key('2')))}},
                                         asked.last().at(1).toInt());
        // Has to be taken at once and not queue behind the old session's answer, which may still
        // be on the worker.
        m_crypt->gotGroupKey(&now);
        QCOMPARE(newRuns, 1);
        QCOMPARE(bob()->groupKey(2), key('2'));

        // One worker, first come first served: once a later background
        // answer is taken, the one of the ended session has come back.
        m_crypt->getGroupKeyInBackground(bob(), [&newRuns] { ++newRuns; });
        QJsonObject after = groupKeyAnswer(
            kBob, kMe, kBob, 0, {{"3ab", version(wrapped(publicA(), key('3')))}}, asked.last().at(1).toInt());
        m_crypt->gotGroupKey(&after);
        // Goes from 1 to 2 with the background answer. Only from here on do the checks for the old
        // session prove anything, as its result could have been still to come before.
        QTRY_COMPARE(newRuns, 2);
        QCOMPARE(oldRuns, 0);
        QVERIFY(bob()->groupKey(1).isEmpty());
        QCOMPARE(bob()->groupKey(3), key('3'));
    }

    // Without a private key no dialog key is made: one the user cannot open would be useless.
    void groupKeyNewNeedsOwnKey()
    {
        bob()->setPublicKey(publicB());
        m_parameters->clearPrivateKey();
        QSignalSpy saved(m_crypt.get(), &ZK_Crypt::sgSaveNewGroupKey);
        // The warning is the only sign of the refusal besides the empty result, since nothing is
        // saved.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("groupKeyNew: no key"));
        QCOMPARE(m_crypt->groupKeyNew(kBob), QByteArray());
        QCOMPARE(saved.count(), 0);

        m_parameters->setPrivateKey(privateA());
        // The other way round: the user's own key is there and Bob's is not. The dialog key is
        // made and saved all the same, with an empty text for him.
        bob()->setPublicKey(QByteArray());
        const QByteArray made = m_crypt->groupKeyNew(kBob);
        QCOMPARE(made.size(), 32);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(m_crypt->decodeGroupKey(saved.at(0).at(1).toByteArray()), made);
        QCOMPARE(saved.at(0).at(2).toByteArray(), QByteArray()); // Bob has no key yet
    }

    // A missing user, a missing public key and an unreadable one all give an empty text, so
    // callers have a single case to check.
    void encodeGroupKey()
    {
        QCOMPARE(m_crypt->encodeGroupKey(nullptr, key('k')), QByteArray());
        QCOMPARE(m_crypt->encodeGroupKey(bob(), key('k')), QByteArray()); // no public key
        bob()->setPublicKey("not a key");
        QCOMPARE(m_crypt->encodeGroupKey(bob(), key('k')), QByteArray());
        // Bob gets pair a's key here so that the session's own private key can open what was
        // wrapped for him.
        bob()->setPublicKey(publicA());
        const QByteArray text = m_crypt->encodeGroupKey(bob(), key('k'));
        // A 4096-bit RSA key gives 512 bytes, and Base64 turns each started group of 3 bytes into
        // 4 characters: 171 groups make 684.
        QCOMPARE(text.size(), 684);
        QCOMPARE(m_crypt->decodeGroupKey(text), key('k'));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestCryptKeyRequests)
#include "tst_crypt_keyrequests.moc"
