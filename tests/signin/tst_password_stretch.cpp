// A password fed to the wire format's hashes through Argon2id under the
// organisation's policy: signing in, the move of an account by a password
// change, and the one try of the password's own form while moving, over the
// wire with the local server.

#include "ContactList.h"
#include "FixtureEditor.h"
#include "IndependentStretch.h"
#include "Organisation.h"
#include "OrganisationPolicy.h"
#include "PeerCrypto.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "Wnd_PinCode.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace PasswordStretchTest {

using namespace TestSupport;

constexpr int kWait = QuorvelTest::kEventWait;
constexpr int kAlice = 1;
const QString kPassword = QStringLiteral("alice-pass");
const QString kNewPassword = QStringLiteral("river-candle-orbit-mosaic-lantern");

QJsonObject fixture()
{
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .fixture();
}

QString stretchedForm(const QString &password, const QByteArray &salt)
{
    return independentStretch(password, salt);
}

QByteArray aliceSalt()
{
    return QByteArrayLiteral("9:localhost5:alice");
}

class TestPasswordStretch : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    QTemporaryDir m_folder;
    int m_clients = 0;

    QuorvelSettings::OrganisationPolicy policy(const QByteArray &mode)
    {
        const QString path = m_folder.filePath(QStringLiteral("policy-%1.conf").arg(++m_clients));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        if (!mode.isEmpty())
            file.write(cheapStretchPolicy(mode));
        file.close();
        return QuorvelSettings::OrganisationPolicy::readFile(path);
    }

    // The account's record as the server keeps it for the given form.
    void setAccountForm(const QString &form)
    {
        UserRecord *alice = m_server->organisation().editUser(kAlice);
        alice->passwordText = PeerCrypto::passwordText(form);
        // A reset takes the key pair away.
        alice->publicKey = TestKeys::pair(0).publicPem;
        alice->privateKeyBlob
            = PeerCrypto::encryptBlob(TestKeys::pair(0).privatePem, PeerCrypto::hash1(form.toLocal8Bit()))
                  .toBase64();
    }

    // What each login frame sent as the password.
    QStringList sentPasswords() const
    {
        QStringList sent;
        for (const ReceivedFrame &frame : m_server->framesOf(QStringLiteral("login")))
            sent << frame.json.value(QStringLiteral("pass")).toString().toLower();
        return sent;
    }

    std::unique_ptr<SignedInClient> client(const QByteArray &mode)
    {
        return std::make_unique<SignedInClient>(QStringLiteral("stretch-%1").arg(m_clients + 1),
                                                policy(mode));
    }

    // Signs in; returns what ended the try: "in", "refused" or "timeout".
    QString signIn(SignedInClient &client, const QString &password)
    {
        QSignalSpy auth(client.client.get(), &WSClient::auth);
        client.client->start(m_server->address());
        if (!auth.wait(kWait))
            return QStringLiteral("timeout");
        QSignalSpy ready(client.client.get(), &WSClient::contactListReceived);
        QSignalSpy refused(client.client.get(), &WSClient::authError);
        client.client->sendLogin(QStringLiteral("alice"), password);
        if (!QTest::qWaitFor([&] { return !ready.isEmpty() || !refused.isEmpty(); }, kWait))
            return QStringLiteral("timeout");
        return ready.isEmpty() ? QStringLiteral("refused") : QStringLiteral("in");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvelTest"));
        QVERIFY(m_folder.isValid());
        TestKeys::prepare(1);
        QString error;
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(m_server->address().startsWith(QLatin1String("localhost:")));
    }

    void init()
    {
        m_server->clearFrames();
        setAccountForm(kPassword);
    }

    // An account moved to the stretch signs in with its stretched form only:
    // the server never sees the password's own hash, the private key opens,
    // and a client without the policy (any other client) is refused.
    void stretchedSignIn_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("argon2id") << QByteArray("argon2id");
        QTest::newRow("moving") << QByteArray("moving");
    }
    void stretchedSignIn()
    {
        QFETCH(QByteArray, mode);
        const QString form = stretchedForm(kPassword, aliceSalt());
        QVERIFY(!form.isEmpty());
        setAccountForm(form);

        auto stretched = client(mode);
        QCOMPARE(signIn(*stretched, kPassword), QStringLiteral("in"));
        QCOMPARE(sentPasswords(), QStringList {PeerCrypto::passwordText(form)});
        QVERIFY(!stretched->parameters->getPrivateKey().isEmpty());
        QCOMPARE(stretched->parameters->getPasswordHash1(), PeerCrypto::hash1(form.toLocal8Bit()));
        stretched->client->stop();

        m_server->clearFrames();
        auto plain = client(QByteArray());
        QCOMPARE(signIn(*plain, kPassword), QStringLiteral("refused"));
        QCOMPARE(sentPasswords(), QStringList {PeerCrypto::passwordText(kPassword)});
    }

    // While moving, an account still in the password's own form signs in:
    // the stretched form is refused, the own form is tried once. Once the
    // policy says argon2id only the stretched form goes, and a wrong password
    // is one refused try in either mode.
    void oneTryOfEachFormWhileMoving_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("tries");
        QTest::newRow("moving, account not moved") << QByteArray("moving") << kPassword << "in" << 2;
        QTest::newRow("moving, wrong password") << QByteArray("moving") << "alice-pas"
                                                << "refused" << 2;
        QTest::newRow("argon2id, account not moved") << QByteArray("argon2id") << kPassword << "refused" << 1;
        QTest::newRow("off") << QByteArray() << kPassword << "in" << 1;
    }
    void oneTryOfEachFormWhileMoving()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, password);
        QFETCH(QString, result);
        QFETCH(int, tries);
        auto signedIn = client(mode);
        QCOMPARE(signIn(*signedIn, password), result);
        const QStringList sent = sentPasswords();
        QCOMPARE(sent.size(), tries);
        if (!mode.isEmpty())
            QCOMPARE(sent.first(), PeerCrypto::passwordText(stretchedForm(password, aliceSalt())));
        if (tries == 2 || mode.isEmpty())
            QCOMPARE(sent.last(), PeerCrypto::passwordText(password));
        if (result == QLatin1String("in")) {
            QCOMPARE(signedIn->parameters->getPasswordHash1(), PeerCrypto::hash1(password.toLocal8Bit()));
            QVERIFY(signedIn->parameters->getStretchLogin().isEmpty());
        }
        signedIn->client->stop();
    }

    // Under the policy an account is made in the stretched form at once; the
    // salt takes the login in lower case, as the server matches it.
    void registrationMakesTheStretchedForm()
    {
        auto registering = client("moving");
        QSignalSpy auth(registering->client.get(), &WSClient::auth);
        registering->client->start(m_server->address());
        QVERIFY(auth.wait(kWait));
        registering->client->doRegistration(QStringLiteral("Дарья"), QStringLiteral("Darya"), kNewPassword,
                                            QStringLiteral("no-such-code"));
        QTRY_VERIFY(!m_server->framesOf(QStringLiteral("registerUser")).isEmpty());
        const QJsonObject frame = m_server->framesOf(QStringLiteral("registerUser")).first().json;
        QCOMPARE(
            frame.value(QStringLiteral("pass")).toString().toLower(),
            PeerCrypto::passwordText(stretchedForm(kNewPassword, QByteArrayLiteral("9:localhost5:darya"))));
        registering->client->stop();
    }

    // A reset by e-mail under the policy gives the account the stretched form
    // for the login typed on the page (any case), and the password's own
    // hash never leaves; without a login nothing is sent at all.
    void resetMakesTheStretchedForm_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("login");
        QTest::newRow("argon2id") << QByteArray("argon2id") << QStringLiteral("Alice");
        QTest::newRow("moving") << QByteArray("moving") << QStringLiteral("alice");
        QTest::newRow("argon2id, no login") << QByteArray("argon2id") << QString();
    }
    void resetMakesTheStretchedForm()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, login);
        auto resetting = client(mode);
        WSClient *link = resetting->client.get();
        QSignalSpy auth(link, &WSClient::auth);
        link->start(m_server->address());
        QVERIFY(auth.wait(kWait));
        QSignalSpy mailed(m_server.get(), &TestServer::passwordResetCodeSent);
        QSignalSpy requested(link, &WSClient::passwordResetRequestResult);
        link->passwordResetRequest(QStringLiteral("alice@test.invalid"));
        QVERIFY(requested.wait(kWait));
        QCOMPARE(mailed.size(), 1);
        const QString code = mailed.first().at(1).toString();
        const QString before = m_server->organisation().userById(kAlice)->passwordText;

        QSignalSpy reset(link, &WSClient::passwordResetResult);
        QSignalSpy failed(link, &WSClient::accountRequestFailed);
        link->passwordReset(code, kNewPassword, login);
        QTRY_VERIFY_WITH_TIMEOUT(!reset.isEmpty() || !failed.isEmpty(), kWait);
        const QString plain = PeerCrypto::passwordText(kNewPassword);
        for (const ReceivedFrame &frame : m_server->receivedFrames())
            QVERIFY2(!frame.text.toLower().contains(plain), qPrintable(frame.command));
        const QString stored = m_server->organisation().userById(kAlice)->passwordText;
        if (login.isEmpty()) {
            QCOMPARE(failed.size(), 1);
            QVERIFY(m_server->framesOf(QStringLiteral("passwordReset")).isEmpty());
            QCOMPARE(stored, before);
        } else {
            QCOMPARE(reset.size(), 1);
            QCOMPARE(reset.first().first().toBool(), true);
            QCOMPARE(stored, PeerCrypto::passwordText(stretchedForm(kNewPassword, aliceSalt())));
        }
        link->stop();
    }

    // A session the server kept while the program was closed: at the next
    // start the lock page sends the password in the form sign-in would, for
    // the login the session signed in with; while moving, the own form once
    // after the stretched one was refused. Under argon2id, with the login not
    // known (a session kept from before), nothing is sent and the page says
    // that only a new sign-in opens it.
    void keptSessionUnlocksAsSignInWould_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<bool>("loginKnown");
        QTest::addColumn<QStringList>("forms");
        const QString stretched = stretchedForm(kPassword, aliceSalt());
        QTest::newRow("argon2id, moved") << QByteArray("argon2id") << true << true << QStringList {stretched};
        QTest::newRow("moving, moved") << QByteArray("moving") << true << true << QStringList {stretched};
        QTest::newRow("moving, not moved")
            << QByteArray("moving") << false << true << QStringList {stretched, kPassword};
        QTest::newRow("argon2id, login not known")
            << QByteArray("argon2id") << true << false << QStringList();
    }
    void keptSessionUnlocksAsSignInWould()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, moved);
        QFETCH(bool, loginKnown);
        QFETCH(QStringList, forms);
        const QString stretched = stretchedForm(kPassword, aliceSalt());
        setAccountForm(moved ? stretched : kPassword);
        const QString name = QStringLiteral("kept-%1").arg(++m_clients);
        {
            SignedInClient first(name, policy(mode));
            QCOMPARE(signIn(first, kPassword), QStringLiteral("in"));
            // The program ends without signing out: the server keeps the session.
            first.client->stop();
        }
        SignedInClient second(name, policy(mode));
        if (!loginKnown)
            second.settings->setSessionLogin(QString());
        WSClient *link = second.client.get();
        QSignalSpy auth(link, &WSClient::auth);
        link->start(m_server->address());
        QVERIFY(auth.wait(kWait));
        QCOMPARE(auth.first().first().toString(), QStringLiteral("locked"));
        m_server->clearFrames();

        // As the window joins the lock page and the link.
        Wnd_PinCode page(nullptr, second.settings.get(), second.parameters.get());
        connect(&page, &Wnd_PinCode::checkPassword, link, &WSClient::sendRelogin);
        connect(link, &WSClient::keptSessionNeedsSignIn, &page, &Wnd_PinCode::signInNeeded);
        QSignalSpy ready(link, &WSClient::contactListReceived);
        QSignalSpy needsSignIn(&page, &Wnd_PinCode::signInNeeded);
        page.login(kPassword);
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty() || !needsSignIn.isEmpty(), kWait);
        QStringList sent;
        for (const QString &form : forms)
            sent << PeerCrypto::passwordText(form);
        QCOMPARE(sentPasswords(), sent);
        QCOMPARE(needsSignIn.size(), forms.isEmpty() ? 1 : 0);
        if (!forms.isEmpty()) {
            QVERIFY(!second.parameters->getPrivateKey().isEmpty());
            QCOMPARE(second.parameters->getStretchLogin(), moved ? QStringLiteral("alice") : QString());
        }
        link->stop();
    }

    // The lock page of a stretched session checks the password against the
    // session's Hash1 through the stretch and hands the stretched form on;
    // the password itself (what the page compared before) unlocks nothing.
    void lockPageUnlocksAStretchedSession_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unlocks");
        QTest::newRow("the password") << kPassword << true;
        QTest::newRow("another password") << QStringLiteral("alice-pas") << false;
    }
    void lockPageUnlocksAStretchedSession()
    {
        QFETCH(QString, typed);
        QFETCH(bool, unlocks);
        const QString form = stretchedForm(kPassword, aliceSalt());
        setAccountForm(form);
        auto stretched = client("argon2id");
        QCOMPARE(signIn(*stretched, kPassword), QStringLiteral("in"));
        Wnd_PinCode page(nullptr, stretched->settings.get(), stretched->parameters.get());
        QSignalSpy sent(&page, &Wnd_PinCode::checkPassword);
        QSignalSpy refused(&page, &Wnd_PinCode::authFailed);
        page.login(typed);
        QTRY_VERIFY(!sent.isEmpty() || !refused.isEmpty());
        QCOMPARE(sent.size(), unlocks ? 1 : 0);
        if (unlocks)
            QCOMPARE(sent.first().first().toString(), form);
        stretched->client->stop();
    }

    // The move: while moving, the next password change sends the stretched
    // form of the old and new password's and re-encrypts the same private
    // key under the stretched Hash1. Afterwards the account signs in with
    // the stretch under "argon2id", and the old password's forms are refused.
    void passwordChangeMovesTheAccount()
    {
        auto moving = client("moving");
        QCOMPARE(signIn(*moving, kPassword), QStringLiteral("in"));
        QSignalSpy saved(moving->client.get(), &WSClient::passwordChanged);
        moving->client->saveAccountSettings(QStringLiteral("Алиса"), kPassword, kNewPassword);
        QVERIFY(saved.wait(kWait));
        const ReceivedFrame change = m_server->framesOf(QStringLiteral("saveAccountProps")).last();
        QCOMPARE(change.json.value(QStringLiteral("oldpass")).toString().toLower(),
                 PeerCrypto::passwordText(kPassword));
        const QString form = stretchedForm(kNewPassword, aliceSalt());
        QCOMPARE(m_server->organisation().userById(kAlice)->passwordText, PeerCrypto::passwordText(form));
        const QByteArray blob
            = QByteArray::fromBase64(m_server->organisation().userById(kAlice)->privateKeyBlob);
        QCOMPARE(PeerCrypto::decryptBlob(blob, PeerCrypto::hash1(form.toLocal8Bit())),
                 TestKeys::pair(0).privatePem);
        QCOMPARE(moving->parameters->getStretchLogin(), QStringLiteral("alice"));
        moving->client->stop();

        m_server->clearFrames();
        auto moved = client("argon2id");
        QCOMPARE(signIn(*moved, kNewPassword), QStringLiteral("in"));
        QCOMPARE(sentPasswords().size(), 1);
        // The next change starts from the stretched form of the password in use.
        QSignalSpy savedAgain(moved->client.get(), &WSClient::passwordChanged);
        moved->client->saveAccountSettings(QStringLiteral("Алиса"), kNewPassword, kPassword + "-2026-ocean");
        QVERIFY(savedAgain.wait(kWait));
        QCOMPARE(m_server->framesOf(QStringLiteral("saveAccountProps"))
                     .last()
                     .json.value("oldpass")
                     .toString()
                     .toLower(),
                 PeerCrypto::passwordText(form));
        moved->client->stop();

        m_server->clearFrames();
        auto plain = client(QByteArray());
        QCOMPARE(signIn(*plain, kPassword + "-2026-ocean"), QStringLiteral("refused"));
    }
};

QUORVEL_TEST_MAIN(TestPasswordStretch)

} // namespace PasswordStretchTest
#include "tst_password_stretch.moc"
