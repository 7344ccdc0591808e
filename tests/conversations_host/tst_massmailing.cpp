// The mass-mailing page: its warnings, one "sendMsg" per authorised contact
// under that contact's own dialog key, and a page that goes mid-walk.

#include "ContactList.h"
#include "FixtureEditor.h"
#include "MassMailingWidget.h"
#include "ScriptedPrompt.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

using namespace TestSupport;
using Administration::MassMailingWidget;

namespace {

// The key that init() stores for the dialog of users 1 and 4. It is a plain 32-byte value known to
// the test, so onePerAuthorisedContactUnderItsOwnKey() can compare the client's unwrapped copy
// with it byte for byte.
const QByteArray kDaveKey(32, '\x44');

// alice's book: bob and dave authorised, carol only requested.
QJsonObject mailingFixture()
{
    // The key pair numbers are fixed across the tests: 0 is alice, 1 is bob and 2 is dave, who is
    // appended by hand below. init() and received() wrap and unwrap by the same numbers, so a
    // change here has to be made there too.
    QJsonObject json = FixtureEditor(Organisation::readFixtureFile(QStringLiteral(
                                         QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
                           .withKeyPair("alice", TestKeys::pair(0))
                           .withKeyPair("bob", TestKeys::pair(1))
                           .fixture();
    QJsonArray users = json.value("users").toArray();
    // Id 4 is the one init() gives a dialog key and the tests look up and expect in "to". The PEM
    // texts must be pair 2, or dave's copy of the key would not unwrap in received().
    users.append(QJsonObject {{"id", 4},
                              {"login", "dave"},
                              {"name", "Давид"},
                              {"password", "dave-pass"},
                              {"public_key", QString::fromLatin1(TestKeys::pair(2).publicPem)},
                              {"private_key", QString::fromLatin1(TestKeys::pair(2).privatePem)}});
    // toArray() returned a copy, so the longer list takes effect only once it is put back into the
    // object.
    json.insert("users", users);
    // carol is the counter-example: she is in the book but must get no message, while bob and dave
    // must.
    json.insert("books",
                QJsonArray {QJsonObject {{"owner", "alice"},
                                         {"contacts",
                                          QJsonArray {QJsonObject {{"user", "bob"}, {"auth", "authed"}},
                                                      QJsonObject {{"user", "carol"}, {"auth", "requested"}},
                                                      QJsonObject {{"user", "dave"}, {"auth", "authed"}}}}}});
    return json;
}

// The lookup goes by object name, so a widget renamed in the page breaks these tests when they
// run, not when they compile.
QTextEdit *editorOf(MassMailingWidget &page)
{
    return page.findChild<QTextEdit *>("message");
}

QString labelText(MassMailingWidget &page, const char *name)
{
    return page.findChild<QLabel *>(name)->text();
}

} // namespace

// QtTest calls init() and cleanup() around each data row as well as around each plain test, so no
// row of textChecks() sees frames or keys left by the one before.
class TestMassMailing : public QObject
{
    Q_OBJECT

private:
    // Lives from init() to cleanup(). The clients are locals of the test functions, so they are
    // gone before their server is.
    std::unique_ptr<TestServer> m_server;

    // The message a user received from alice, decrypted with the key of their dialog.
    QString received(const ReceivedFrame &frame, int pair)
    {
        // pair is an index into TestKeys and not a user id: bob is user 2 with pair 1, dave is
        // user 4 with pair 2.
        const int to = frame.json.value("to").toInt();
        const int version = frame.json.value("key_version").toInt();
        const QMap<int, KeyVersion> keys = m_server->organisation().dialogKeys(1, to);
        // The version named in the frame picks the stored key, and the recipient's own copy is
        // opened with the recipient's private key. A message sealed under another dialog's key
        // therefore does not come out as the expected text.
        const QByteArray key
            = PeerCrypto::unwrapKey(keys.value(version).copies.value(to), TestKeys::pair(pair).privatePem);
        return QString::fromUtf8(PeerCrypto::decryptBlob(
            QByteArray::fromBase64(frame.json.value("msg").toString().toLatin1()), key));
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(3); }
    void init()
    {
        QString error;
        m_server = TestServer::started(mailingFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        Organisation &organisation = m_server->organisation();
        // The wrapped copies follow the order of the ids: the first is for user 1 with pair 0, the
        // second for user 4 with pair 2. bob is left without a key on purpose, so one walk meets
        // both a dialog that has a key and one that has none.
        organisation.addDialogKey(1, 4, PeerCrypto::wrapKey(kDaveKey, TestKeys::pair(0).publicPem),
                                  PeerCrypto::wrapKey(kDaveKey, TestKeys::pair(2).publicPem),
                                  QDateTime::currentDateTimeUtc());
    }
    void cleanup() { m_server.reset(); }

    void textChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        // One character outside the basic plane takes two UTF-16 units in a QString, so 2048 of
        // them have size 4096 and 2049 have size 4098. The two rows using it show that the limit
        // counts units, not characters.
        const QString astral = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("spaces and line breaks") << " \n\t \n"
                                                << "Пустое сообщение.";
        // The raw text has 2 + 4096 + 1 = 4099 units and is still accepted, so the length is
        // measured after trimming and 4096 itself is allowed.
        QTest::newRow("4096 after trimming") << "  " + QString(4096, 'a') + "\n"
                                             << "";
        QTest::newRow("4097") << QString(4097, 'a') << "Превышенна максимальная длинна сообщения.";
        QTest::newRow("2048 astral characters are 4096 units") << astral.repeated(2048) << "";
        QTest::newRow("2049 astral characters are 4098 units")
            << astral.repeated(2049) << "Превышенна максимальная длинна сообщения.";
    }
    void textChecks()
    {
        QFETCH(QString, text);
        QFETCH(QString, warning);
        SignedInClient alice;
        QVERIFY(alice.signIn(*m_server, "alice", "alice-pass"));
        // It has to exist before the click: the warning is checked right after the click with no
        // wait in between.
        ScriptedPrompt prompt;
        MassMailingWidget page(nullptr, alice.contacts.get(), alice.client.get(), alice.crypt.get());
        // A pause of 1 ms keeps the accepted rows short; they wait below for the whole walk to
        // end.
        page.setPause(1);
        editorOf(page)->setPlainText(text);
        QTest::mouseClick(page.findChild<QPushButton *>("sendBtn"), Qt::LeftButton);
        if (warning.isEmpty()) {
            QVERIFY(prompt.seen().isEmpty());
            QVERIFY(page.isSending());
            // The walk is left to finish before the page and the client go out of scope.
            QTRY_VERIFY_WITH_TIMEOUT(!page.isSending(), QuorvelTest::kEventWait);
        } else {
            QCOMPARE(prompt.titles(), QStringList {warning});
            QVERIFY(!page.isSending());
            // A refused text must leave the editor open, so that the user can correct it.
            QVERIFY(!editorOf(page)->isReadOnly());
        }
    }

    // Each authorised contact gets its own message under its own key; the
    // user and contacts not authorised get none. bob has no dialog key yet:
    // a key request, the new key's save and a request that finds it stored,
    // then his message.
    void onePerAuthorisedContactUnderItsOwnKey()
    {
        SignedInClient alice;
        QVERIFY(alice.signIn(*m_server, "alice", "alice-pass"));
        ZK_User *dave = alice.contacts->findUserById(4);
        // dave's key is fetched before the walk, so the walk itself has no reason to ask for it.
        QVERIFY(SignedInClient::await(
            [&](std::function<void()> done) { alice.crypt->getGroupKey(dave, done, this); }));
        QCOMPARE(dave->lastGroupKey(), kDaveKey);
        // Drops the frames of the sign-in and of dave's key request; the key frames counted below
        // then belong to the walk alone.
        m_server->clearFrames();

        ScriptedPrompt prompt;
        MassMailingWidget page(nullptr, alice.contacts.get(), alice.client.get(), alice.crypt.get());
        page.setPause(20);
        // isVisible() is false for a child of a hidden window, so the progress bar checks need the
        // page shown.
        page.show();
        editorOf(page)->setPlainText("  Всем привет \n");
        QTest::mouseClick(page.findChild<QPushButton *>("sendBtn"), Qt::LeftButton);
        QVERIFY(editorOf(page)->isReadOnly());
        QVERIFY(page.findChild<QProgressBar *>("progressBar")->isVisible());
        // The progress runs over four entries although only two messages go out: those passed over
        // count as steps too.
        QCOMPARE(labelText(page, "count"), QStringLiteral("4"));

        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("sendMsg").size(), 2, QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isSending(), QuorvelTest::kEventWait);
        QStringList keyFrames;
        for (const ReceivedFrame &frame : m_server->receivedFrames()) {
            if (frame.command == QLatin1String("getGroupKey")
                || frame.command == QLatin1String("saveGroupKey")) {
                keyFrames << frame.command;
                QCOMPARE(frame.json.value("user_id").toInt(), 2);
            }
        }
        QCOMPARE(keyFrames, QStringList({"getGroupKey", "saveGroupKey", "getGroupKey"}));

        QMap<int, QString> texts;
        // The map sorts by recipient, so the check of its keys does not depend on the order of
        // sending.
        for (const ReceivedFrame &frame : m_server->framesOf("sendMsg"))
            texts.insert(frame.json.value("to").toInt(),
                         received(frame, frame.json.value("to").toInt() == 2 ? 1 : 2));
        QCOMPARE(texts.keys(), QList<int>({2, 4}));
        QCOMPARE(texts.value(2), QStringLiteral("Всем привет"));
        QCOMPARE(texts.value(4), QStringLiteral("Всем привет"));

        QCOMPARE(labelText(page, "value"), QStringLiteral("4"));
        QVERIFY(!page.findChild<QProgressBar *>("progressBar")->isVisible());
        QVERIFY(page.findChild<QPushButton *>("sendBtn")->isVisible());
        QVERIFY(!editorOf(page)->isReadOnly());
        // Trimming applies to what is sent; the text in the editor keeps its spaces and line
        // break.
        QCOMPARE(editorOf(page)->toPlainText(), QStringLiteral("  Всем привет \n"));
    }

    // Guards against a walk or a key answer reaching a deleted page.
    void pageDeletedMidWalk()
    {
        SignedInClient alice;
        QVERIFY(alice.signIn(*m_server, "alice", "alice-pass"));
        m_server->clearFrames();
        // Made on the heap so that it can be deleted while the client and its connections live on.
        // setPause() is not called, so the default pause is in force when the page goes.
        auto *page
            = new MassMailingWidget(nullptr, alice.contacts.get(), alice.client.get(), alice.crypt.get());
        editorOf(*page)->setPlainText("до свидания");
        QTest::mouseClick(page->findChild<QPushButton *>("sendBtn"), Qt::LeftButton);
        QVERIFY(page->isSending());
        delete page;
        // bob's key answer arrives (the client then stores a new key) and the pause ends.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("saveGroupKey").size(), 1, QuorvelTest::kEventWait);
        // That nothing is sent can be seen only after the moment it would have been, hence the
        // wait past the full pause.
        QTest::qWait(MassMailingWidget::kDefaultPause + 100);
        QVERIFY(m_server->framesOf("sendMsg").isEmpty());
    }
};

QUORVEL_TEST_MAIN(TestMassMailing)
#include "tst_massmailing.moc"
