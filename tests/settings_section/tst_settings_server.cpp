/*
 * Drives the settings pages of complete clients against a test server and checks both ends of each
 * exchange: what a page shows or a client keeps, and what the server has stored. Every test gets a
 * fresh server and a fresh prompt script from init(), builds its clients as locals and signs them
 * in through signIn(), which has to come before anything on the pages is used. Replies arrive
 * through the event loop, so the tests connect a signal spy, act, wait on the spy and then
 * compare. The application name, the installed translator and the prepared keys are shared by the
 * whole process.
 */
#include "AccountWidget.h"
#include "ContactList.h"
#include "EmailForInviteDialog.h"
#include "FixtureEditor.h"
#include "ISettingsSectionCallback.h"
#include "MarkupProbe.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "ScriptedPrompt.h"
#include "SecurityWidget.h"
#include "SessionView.h"
#include "Settings.h"
#include "SettingsCommands.h"
#include "SettingsSection.h"
#include "SettingsWidget.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "UserSearchCode.h"
#include "WSClient.h"
#include "ZKListWidget.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

// QSignalSpy keeps signal arguments as QVariant values, so the pointer type has to be known to the
// meta-type system; initTestCase() also registers it at run time.
Q_DECLARE_METATYPE(QJsonObject *)

using namespace TestSupport;

namespace {

// Has to be strong enough for the account page, or save() stops there and the tests that expect an
// answer from the server time out.
const QString kNewPassword = QStringLiteral("Quiet-harbor-orbit-17");
// Has to pass the strength check as well: refusedChangesChangeNothing() offers it as the account
// password and expects a refusal for being equal to the block password, not for being weak.
const QString kBlockPassword = QStringLiteral("Duress-orbit-lamp-42");

// The data each test server starts from. Key pairs 0 and 1 must exist by now, which is why
// initTestCase() calls TestKeys::prepare(2) before the first init() comes here.
QJsonObject fixture()
{
    QJsonObject json = FixtureEditor(Organisation::readFixtureFile(QStringLiteral(
                                         QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
                           .withKeyPair("alice", TestKeys::pair(0))
                           .withKeyPair("bob", TestKeys::pair(1))
                           .fixture();
    // toObject() gives a copy, so the changed object has to be inserted again below; without that
    // the new flag would be lost.
    QJsonObject info = json.value("server_info").toObject();
    info.insert("ENABLE_ADMIN_INVITE", true);
    json.insert("server_info", info);
    return json;
}

// The form in which the server holds both the account password and the block password, so the
// tests can compare a stored text with a plain password.
QString hash2Text(const QString &password)
{
    return ZK_Crypt::hashToText(ZK_Crypt::Hash2(password.toLocal8Bit()));
}

// Finds a descendant at any depth by type and object name together. A missing child ends the whole
// run through qFatal(), so callers use the result without a null check; renaming a widget in a
// form shows up here.
template<class T> T *serverChild(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// One running client: its own settings file, parameters, contact store,
// crypto service and server link, and the settings section over them.
struct SettingsClient : ISettingsSectionCallback
{
    // Builds the services from the bottom up, since each one takes raw pointers to those made
    // before it. The application name is global to the process and is set first, so with several
    // clients alive it is that of the client built last.
    explicit SettingsClient(const QString &name)
    {
        QCoreApplication::setApplicationName(QStringLiteral("quorvel-settings-") + name);
        parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        settings = std::make_unique<QuorvelSettings::Settings>(parameters.get());
        contacts = std::make_unique<ContactList>();
        crypt = std::make_unique<ZK_Crypt>(parameters.get(), contacts.get());
        client = std::make_unique<WSClient>(settings.get(), parameters.get(), crypt.get(), contacts.get());
        section = std::make_unique<SettingsSection>(
            this, client.get(), SettingsSection::Services {contacts.get(), settings.get(), parameters.get()});
        // The section controller would own them.
        const IAppSectionHandler::Data data = section->load();
        // load() hands over plain pointers to the two widgets; here they are owned by the client
        // and go away with it.
        left.reset(data.leftWidget);
        right.reset(data.rightWidget);
    }

    void settingsUpdated() override { ++updates; }

    // Signs in through two round trips: connect and wait for auth, then send the login and wait
    // for the contact list. Returns false when either answer fails to come in time, so a refused
    // login also ends as false, after the full wait.
    bool signIn(const QString &address, const QString &login, const QString &password)
    {
        // The spy is connected before start() so that it can't miss the answer; wait() then runs
        // the event loop until auth is emitted.
        QSignalSpy auth(client.get(), &WSClient::auth);
        client->start(address);
        if (!auth.wait(QuorvelTest::kEventWait))
            return false;
        // The contact list serves as the sign that the login is complete; the tests read the
        // private key and the pages right after this.
        QSignalSpy ready(client.get(), &WSClient::contactListReceived);
        client->sendLogin(login, password);
        if (!ready.wait(QuorvelTest::kEventWait))
            return false;
        section->setActive(true);
        return true;
    }

    AccountWidget *account() const { return section->accountPage(); }
    SecurityWidget *security() const { return section->securityPage(); }

    // Fills the password fields and saves; the result line's text.
    QString changePassword(const QString &oldPassword, const QString &newPassword)
    {
        serverChild<QLineEdit>(account(), "oldPassEdit")->setText(oldPassword);
        serverChild<QLineEdit>(account(), "newPassEdit")->setText(newPassword);
        serverChild<QLineEdit>(account(), "confirmPassEdit")->setText(newPassword);
        QSignalSpy result(client.get(), &WSClient::accountSettingsChangeResult);
        account()->save();
        if (!result.wait(QuorvelTest::kEventWait))
            return QString();
        return serverChild<QLabel>(account(), "msg")->text();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // widgets go before the section, the section before the link, and the link before the crypto
    // service, contacts, settings and parameters it points to.
    std::unique_ptr<QuorvelSettings::Parameters> parameters;
    std::unique_ptr<QuorvelSettings::Settings> settings;
    std::unique_ptr<ContactList> contacts;
    std::unique_ptr<ZK_Crypt> crypt;
    std::unique_ptr<WSClient> client;
    std::unique_ptr<SettingsSection> section;
    std::unique_ptr<QWidget> left;
    std::unique_ptr<QWidget> right;
    int updates = 0;
};

} // namespace

class TestSettingsServer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Installing a translator doesn't pass its ownership on, so it is a member and lives as long
    // as the test object. The expected messages in the tests are its Russian texts.
    QTranslator m_russian;

    QString address() const { return m_server->address(); }

private Q_SLOTS:
    // Runs once, before the first init(). The translator has to be in place before any client
    // builds its pages, because the tests compare their labels with Russian texts.
    void initTestCase()
    {
        qRegisterMetaType<QJsonObject *>();
        TestKeys::prepare(2);
        // The Russian interface with its catalogue of plural forms, as the program loads it.
        QVERIFY(m_russian.load(QStringLiteral(":/translations/ru.qm")));
        QCoreApplication::installTranslator(&m_russian);
    }

    // Runs before each test and before each data row, so a password changed or an invitation sent
    // in one row isn't there in the next.
    void init()
    {
        QString error;
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_prompt = std::make_unique<ScriptedPrompt>();
    }
    // Runs after a failed test too, where QVERIFY or QCOMPARE has returned early. The clients are
    // locals of the tests, so they are already gone when the server is destroyed.
    void cleanup()
    {
        m_prompt.reset();
        m_server.reset();
    }

    // Three clients use one account in turn: the first changes the password and logs out, the
    // second signs in with the new password and must get the same private key, the third tries the
    // old password and must be refused and stay without a key.
    void changedPasswordSignsInAndOpensTheKey()
    {
        // Declared outside the block because it is compared again after the first client has been
        // destroyed.
        QByteArray privateKey;
        {
            SettingsClient alice("alice-a");
            QVERIFY(alice.signIn(address(), "alice", "alice-pass"));
            privateKey = alice.parameters->getPrivateKey();
            QVERIFY(!privateKey.isEmpty());
            QCOMPARE(alice.changePassword("alice-pass", kNewPassword), QStringLiteral("Настройки сохранены"));
            // The two ends hold different hashes of one password: the client's parameters keep
            // Hash1, the server's record keeps the text of Hash2.
            QCOMPARE(alice.parameters->getPasswordHash1(), ZK_Crypt::Hash1(kNewPassword.toLocal8Bit()));

            // The server keeps the new hash and the key wrapped under the new password.
            const UserRecord *stored = m_server->organisation().userById(1);
            QCOMPARE(stored->passwordText, hash2Text(kNewPassword));
            // Unwrapping the stored blob with the hash of the new password must give the bytes
            // read before the change. That shows the key was wrapped anew and not replaced, which
            // would leave the user with a different key.
            QCOMPARE(PeerCrypto::decryptBlob(QByteArray::fromBase64(stored->privateKeyBlob),
                                             PeerCrypto::hash1(kNewPassword.toLocal8Bit())),
                     privateKey);

            QSignalSpy loggedOut(alice.client.get(), &WSClient::logout);
            // The answer is queued before the click, because the question comes up while the exit
            // button is being handled.
            m_prompt->clickNext(QStringLiteral("Выйти"));
            QTest::mouseClick(serverChild<QPushButton>(alice.account(), "exitBtn"), Qt::LeftButton);
            QVERIFY(loggedOut.wait(QuorvelTest::kEventWait));
            QVERIFY(alice.parameters->getPrivateKey().isEmpty());
        }

        SettingsClient again("alice-b");
        QVERIFY(again.signIn(address(), "alice", kNewPassword));
        QCOMPARE(again.parameters->getPrivateKey(), privateKey);

        SettingsClient old("alice-c");
        // signIn() is of no use for a login that must fail: it would wait for a contact list and
        // return false for a refusal and for silence alike. The steps are done by hand here to
        // catch authError itself.
        QSignalSpy auth(old.client.get(), &WSClient::auth);
        old.client->start(address());
        QVERIFY(auth.wait(QuorvelTest::kEventWait));
        QSignalSpy refused(old.client.get(), &WSClient::authError);
        old.client->sendLogin("alice", "alice-pass");
        QVERIFY(refused.wait(QuorvelTest::kEventWait));
        QVERIFY(old.parameters->getPrivateKey().isEmpty());
    }

    // Both new passwords are strong enough for the page, so the refusal comes with the server's
    // answer. The first row fails on the old password; the second has the right one and fails
    // because the new password equals the block password set at the start of the test.
    void refusedChangesChangeNothing_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong old password")
            << "alice-wrong" << kNewPassword << "Неправильный пароль текущего пользователя";
        QTest::newRow("new password equals the block password")
            << "alice-pass" << kBlockPassword
            << "Пароль под принуждением должен отличаться от пароля аккаунта";
    }
    void refusedChangesChangeNothing()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, message);
        SettingsClient alice("alice");
        QVERIFY(alice.signIn(address(), "alice", "alice-pass"));
        // Block password first, through the security page.
        serverChild<QLineEdit>(alice.security(), "passEdit")->setText("alice-pass");
        serverChild<QLineEdit>(alice.security(), "blockPassEdit")->setText(kBlockPassword);
        serverChild<QLineEdit>(alice.security(), "confirmBlockPassEdit")->setText(kBlockPassword);
        QSignalSpy blockReply(alice.client.get(), &WSClient::change_block_password);
        alice.security()->setBlockPass();
        QVERIFY(blockReply.wait(QuorvelTest::kEventWait));
        QCOMPARE(serverChild<QLabel>(alice.security(), "statusBlockPass")->text(),
                 QStringLiteral("Пароль под принуждением успешно изменен"));
        // Makes sure the block password really is stored; without it the second row would have
        // nothing to collide with.
        QCOMPARE(m_server->accountSettings().blockPasswordOf(1), hash2Text(kBlockPassword));

        // A copy, not a pointer: the record may be changed in place, and a pointer would then
        // compare the new values with themselves.
        const UserRecord before = *m_server->organisation().userById(1);
        // The new name travels in the same save as the password. It must be dropped too, which
        // shows that a refused save is refused as a whole.
        serverChild<QLineEdit>(alice.account(), "nameEdit")->setText("Алиса Новая");
        QCOMPARE(alice.changePassword(oldPassword, newPassword), message);
        const UserRecord *after = m_server->organisation().userById(1);
        QCOMPARE(after->passwordText, before.passwordText);
        QCOMPARE(after->privateKeyBlob, before.privateKeyBlob);
        QCOMPARE(after->name, before.name);
        QCOMPARE(alice.parameters->getPasswordHash1(), ZK_Crypt::Hash1(QByteArrayLiteral("alice-pass")));
        // The field shows the stored name again.
        QCOMPARE(serverChild<QLineEdit>(alice.account(), "nameEdit")->text(), before.name);
    }

    // A new password below the minimum is refused on the page with its
    // reason: nothing goes to the server, which keeps the old password and key.
    void weakNewPasswordNeverLeaves_data()
    {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("message");
        QTest::newRow("two words and a digit")
            << "alice-new-pass1"
            << "Пароль слишком простой: одна видеокарта подбирает его за доли секунды. Пароль должен "
               "выдерживать подбор на одной видеокарте хотя бы год.";
        // The estimate in the message depends on the password: about 20 hours here, a fraction of
        // a second in the row above. Both fall far short of the required year, which is 8760
        // hours.
        QTest::newRow("the login, a name and digits")
            << "alice-novikova-77x"
            << "Пароль слишком простой: одна видеокарта подбирает его за ~20 часов. Пароль должен "
               "выдерживать подбор на одной видеокарте хотя бы год.";
    }
    void weakNewPasswordNeverLeaves()
    {
        QFETCH(QString, newPassword);
        QFETCH(QString, message);
        SettingsClient alice("alice");
        QVERIFY(alice.signIn(address(), "alice", "alice-pass"));
        const UserRecord before = *m_server->organisation().userById(1);
        // The frames are counted before the save and compared with the count after it, so the
        // check doesn't depend on what signing in may have sent.
        const int saves = m_server->framesOf(QStringLiteral("saveAccountProps")).size();
        serverChild<QLineEdit>(alice.account(), "oldPassEdit")->setText("alice-pass");
        serverChild<QLineEdit>(alice.account(), "newPassEdit")->setText(newPassword);
        serverChild<QLineEdit>(alice.account(), "confirmPassEdit")->setText(newPassword);
        QSignalSpy sent(alice.account(), &AccountWidget::saveAccountSettings);
        alice.account()->save();
        QCOMPARE(sent.count(), 0);
        QCOMPARE(serverChild<QLabel>(alice.account(), "msg")->text(), message);
        // The reason is also set as the accessible description of the field, where a screen reader
        // finds it.
        QCOMPARE(serverChild<QLineEdit>(alice.account(), "newPassEdit")->accessibleDescription(), message);
        // A frame sent by mistake would need time to arrive. Counting straight after save() would
        // pass even then, so the event loop runs for a while first.
        QTest::qWait(200);
        QCOMPARE(m_server->framesOf(QStringLiteral("saveAccountProps")).size(), saves);
        QCOMPARE(m_server->organisation().userById(1)->passwordText, before.passwordText);
        QCOMPARE(alice.parameters->getPasswordHash1(), ZK_Crypt::Hash1(QByteArrayLiteral("alice-pass")));
    }

    void wrongCurrentPasswordForTheBlockPassword()
    {
        SettingsClient alice("alice");
        QVERIFY(alice.signIn(address(), "alice", "alice-pass"));
        QSignalSpy reply(alice.client.get(), &WSClient::change_block_password);
        // The request goes out through the link without filling in the page; the recorded reply is
        // then handed to the page's handler to see which text it makes of it.
        alice.client->changeBlockPassword("not-alice", "duress-pass");
        QVERIFY(reply.wait(QuorvelTest::kEventWait));
        alice.security()->onBlockPass(reply.first().first().toJsonObject());
        QCOMPARE(serverChild<QLabel>(alice.security(), "statusBlockPass")->text(),
                 QStringLiteral("Неверный текущий пароль"));
        QVERIFY(m_server->accountSettings().blockPasswordOf(1).isEmpty());
    }

    void renameIsSavedAndShown()
    {
        SettingsClient alice("alice");
        QVERIFY(alice.signIn(address(), "alice", "alice-pass"));
        // The password fields are left empty, so this also shows that a name can be saved without
        // giving a password.
        serverChild<QLineEdit>(alice.account(), "nameEdit")->setText("Алиса Новая");
        QSignalSpy result(alice.client.get(), &WSClient::accountSettingsChangeResult);
        alice.account()->save();
        QVERIFY(result.wait(QuorvelTest::kEventWait));
        QCOMPARE(m_server->organisation().userById(1)->name, QStringLiteral("Алиса Новая"));
        QCOMPARE(alice.contacts->ownRecord()->name(), QStringLiteral("Алиса Новая"));
    }

    void sessionEndedFromAnotherMustSignInAgain()
    {
        SettingsClient first("alice-1");
        SettingsClient second("alice-2");
        QVERIFY(first.signIn(address(), "alice", "alice-pass"));
        QVERIFY(second.signIn(address(), "alice", "alice-pass"));
        // The token is kept because the server is asked about it after the second client has been
        // logged out.
        const QString secondSession = second.settings->session();

        QSignalSpy list(first.client.get(), &WSClient::onSessionList);
        first.security()->init();
        QVERIFY(list.wait(QuorvelTest::kEventWait));
        // Ids are short prefixes, never the tokens.
        for (const QJsonValue &item : list.first().first().toJsonObject().value("payload").toArray())
            QCOMPARE(item.toObject().value("session_id").toString().size(),
                     SettingsCommands::kSessionPrefixLength);
        auto *current = serverChild<SessionView>(first.security(), "currentSession");
        QVERIFY(first.settings->session().startsWith(current->model().sessionId()));
        // Regression: this computer's own session read "MacOS", the name the
        // link gives the server for every desktop.
        QCOMPARE(serverChild<QLabel>(current, "deviceOs")->text(), QSysInfo::prettyProductName());
        auto *rows = serverChild<ZKListWidget>(first.security(), "listSesson");
        // Two sessions are open, but this computer's own is shown in its separate view, which
        // leaves one row for the list.
        QCOMPARE(rows->count(), 1);
        // The page shown twice before the first answer came: both answers
        // once added their rows, listing the other session twice.
        first.security()->init();
        first.security()->init();
        // One answer was recorded before the two extra calls, so 1 + 2 = 3 means that both late
        // answers are in and the row count below is final.
        QTRY_COMPARE_WITH_TIMEOUT(list.count(), 3, QuorvelTest::kEventWait);
        QCOMPARE(rows->count(), 1);
        auto *other = qobject_cast<SessionView *>(rows->itemWidget(rows->item(0)));
        QVERIFY(secondSession.startsWith(other->model().sessionId()));
        QCOMPARE(other->model().deviceOS(), QStringLiteral("MacOS"));

        // Both spies are connected before the action, since one click leads to two events: the
        // other client is logged out and this page loads its list again.
        QSignalSpy ended(second.client.get(), &WSClient::logout);
        QSignalSpy reloaded(first.client.get(), &WSClient::onSessionList);
        other->menu()->actions().first()->trigger();
        QVERIFY(ended.wait(QuorvelTest::kEventWait));
        QVERIFY(second.parameters->getPrivateKey().isEmpty());
        QVERIFY(reloaded.wait(QuorvelTest::kEventWait));
        // The reload removes the row that held the other session's view, so the pointer to that
        // view must not be used from here on.
        QCOMPARE(rows->count(), 0);
        QVERIFY(!m_server->sessions().contains(secondSession));

        // Coming back, the ended session is a stranger: the server asks for a sign-in.
        second.client->stop();
        QSignalSpy auth(second.client.get(), &WSClient::auth);
        second.client->start(address());
        QVERIFY(auth.wait(QuorvelTest::kEventWait));
        // This "ok" is about the connection, not about a user: signIn() also gets auth before it
        // sends a login. The next line shows that the session belongs to user 0, that is, to
        // nobody.
        QCOMPARE(auth.first().first().toString(), QStringLiteral("ok"));
        QCOMPARE(m_server->sessions().userOf(second.settings->session()), 0);

        // The caller's own session never ends; an unknown id ends nothing.
        QSignalSpy refused(first.client.get(), &WSClient::onTerminateSession);
        // The id passed is the short prefix shown on the page, while the check on the server below
        // looks up the full token.
        first.client->terminateSession(QJsonArray({current->model().sessionId()}));
        QVERIFY(refused.wait(QuorvelTest::kEventWait));
        QCOMPARE(refused.first().first().toJsonObject().value("status").toString(), QStringLiteral("error"));
        QVERIFY(m_server->sessions().contains(first.settings->session()));
    }

    void searchCodeAndInvitation()
    {
        SettingsClient alice("alice");
        QVERIFY(alice.signIn(address(), "alice", "alice-pass"));
        QSignalSpy code(alice.client.get(), &WSClient::onUserSearchCode);
        QTest::mouseClick(serverChild<QPushButton>(alice.account(), "userSearchCode"), Qt::LeftButton);
        QVERIFY(code.wait(QuorvelTest::kEventWait));
        auto *dialog = alice.account()->findChild<UserSearchCode *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->code().size(), SettingsCommands::kSearchCodeLength);
        QCOMPARE(m_server->accountSettings().userOfSearchCode(dialog->code()), 1);
        QVERIFY(!dialog->expiry().isEmpty());
        dialog->reject();

        QSignalSpy invited(alice.client.get(), &WSClient::onSendInvite);
        alice.account()->trySendInvite();
        // Looked up without waiting, so trySendInvite() has to open the dialog before it returns
        // and must not block in it.
        auto *invite = alice.account()->findChild<EmailForInviteDialog *>();
        QTest::keyClicks(serverChild<QLineEdit>(invite, "email"), "team@example.org");
        QTest::mouseClick(serverChild<QPushButton>(invite, "send"), Qt::LeftButton);
        QVERIFY(invited.wait(QuorvelTest::kEventWait));
        QVERIFY(alice.account()->findChild<QDialog *>(QStringLiteral("notice")));
        QCOMPARE(m_server->accountSettings().invites().size(), 1);
        QCOMPARE(m_server->accountSettings().invites().first().email, QStringLiteral("team@example.org"));

        // bob is no administrator: the server refuses, the page warns.
        SettingsClient bob("bob");
        QVERIFY(bob.signIn(address(), "bob", "bob-pass"));
        QSignalSpy refused(bob.client.get(), &WSClient::onSendInvite);
        // Sent through the link without bob's dialog; the warning is raised by the reply. The
        // count of invitations stays at 1, the one alice sent.
        bob.client->trySendInvite("team@example.org", 0);
        QVERIFY(refused.wait(QuorvelTest::kEventWait));
        QCOMPARE(m_prompt->titles(), QStringList({"Ошибка"}));
        QCOMPARE(m_server->accountSettings().invites().size(), 1);
    }

    void avatarReachesTheContactList()
    {
        const QString path = QDir::temp().filePath(QStringLiteral("avatar.png"));
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(path));
        {
            SettingsClient alice("alice");
            QVERIFY(alice.signIn(address(), "alice", "alice-pass"));
            // The file is chosen in advance, because selectIcon() asks for it while it runs.
            m_prompt->chooseNext(path);
            QSignalSpy sent(alice.account(), &AccountWidget::saveUserInfo);
            alice.account()->selectIcon();
            QVERIFY(sent.wait(QuorvelTest::kEventWait));
            // The signal leaves the page before the server has stored the picture, so the record
            // is polled instead of read once.
            QTRY_VERIFY(m_server->organisation().userById(1)->infoPublic.contains("dataUrl"));
        }
        // Bob signs in after alice's client is gone, so the picture he sees comes from what the
        // server keeps, not from a live update.
        SettingsClient bob("bob");
        QVERIFY(bob.signIn(address(), "bob", "bob-pass"));
        QVERIFY(bob.contacts->findUserById(1)->infoPublic().value("dataUrl").toString().startsWith(
            QLatin1String("data:image/png;base64,")));
    }

    // What the server says is shown as it is: a picture tag in its version,
    // in a session's entries or in an error text is text, never a picture
    // the label would read (a "/dev/zero" there once cost seconds and gigabytes).
    void serverTextsStayText()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString picture = folder.filePath(QStringLiteral("large.png"));
        // The file is real and 400 pixels high, so a label that read the tag as markup would grow
        // far beyond the limit of 100 checked below, while the tag shown as text stays under it.
        QImage large(400, 400, QImage::Format_RGB32);
        large.fill(Qt::red);
        QVERIFY(large.save(picture));
        const QString hostile = QStringLiteral("<img src=\"%1\">").arg(picture);

        QJsonObject json = fixture();
        QJsonObject info = json.value("server_info").toObject();
        info.insert("SERVER_VERSION", hostile);
        json.insert("server_info", info);
        // init() has already started a server with the plain data. This one takes its place, and
        // address() gives the new address from then on, so the client must be built after it.
        m_server.reset();
        QString error;
        m_server = TestServer::started(json, &error);
        QVERIFY2(m_server, qPrintable(error));
        const QJsonObject session {{"session_id", "other-session"},
                                   {"ip", hostile},
                                   {"last_change", 1700000000},
                                   {"device_os", hostile},
                                   {"device_version", hostile}};
        m_server->script("get_session_list",
                         CommandScript::replyWith({{"status", "ok"}, {"payload", QJsonArray {session}}}));
        // A scripted refusal: its error text is what the page must show word for word, so
        // changePassword() is expected to return the tag itself.
        m_server->script("saveAccountProps",
                         CommandScript::replyWith(
                             {{"command", "account_props"}, {"status", "pwd_failed"}, {"error", hostile}}));

        SettingsClient alice("alice");
        QSignalSpy sessions(alice.client.get(), &WSClient::onSessionList);
        QVERIFY(alice.signIn(address(), "alice", "alice-pass"));
        alice.security()->init();
        QVERIFY(sessions.wait(QuorvelTest::kEventWait));
        QCOMPARE(alice.changePassword("alice-pass", kNewPassword), hostile);

        const auto *rows = serverChild<ZKListWidget>(alice.security(), "listSesson");
        QCOMPARE(rows->count(), 1);
        auto *row = qobject_cast<SessionView *>(rows->itemWidget(rows->item(0)));
        QVERIFY(row);
        for (const char *name : {"deviceOs", "ip"}) {
            auto *label = serverChild<QLabel>(row, name);
            QCOMPARE(label->text(), hostile);
            // A picture read into the label would make it as tall as the picture.
            QVERIFY(label->sizeHint().height() < 100);
        }
        QStringList shown;
        for (const QWidget *page :
             {static_cast<QWidget *>(alice.section->menu()), static_cast<QWidget *>(alice.account()),
              static_cast<QWidget *>(alice.security())}) {
            // Collects the names of the labels that hold the tag, so that the final comparison can
            // tell where it was shown.
            for (const QLabel *label : page->findChildren<QLabel *>())
                if (label->text().contains(hostile))
                    shown << label->objectName();
            const QStringList markup = MarkupProbe::widgetsReadingMarkup(page, hostile);
            QVERIFY2(markup.isEmpty(), qPrintable(markup.join(QStringLiteral(", "))));
        }
        shown.sort();
        // The exact list proves that the tag reached all four labels; without it the markup check
        // would also pass on pages that show nothing. Sorting makes the result independent of the
        // order in which children are found.
        QCOMPARE(shown, QStringList({"deviceOs", "ip", "msg", "serverVersion"}));
    }
};

QUORVEL_TEST_MAIN(TestSettingsServer)
#include "tst_settings_server.moc"
