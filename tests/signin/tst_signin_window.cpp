#include "AccountCommands.h"
#include "AccountWidget.h"
#include "AlertsWidget.h"
#include "AppSectionController.h"
#include "ApplicationEngineFixture.h"
#include "ChatSection.h"
#include "ChatWidget.h"
#include "ConnectionAlertWidget.h"
#include "ContactList.h"
#include "Director.h"
#include "DoubleWidget.h"
#include "FixtureEditor.h"
#include "Invite.h"
#include "MainWindow.h"
#include "Organisation.h"
#include "OrganisationPolicy.h"
#include "Parameters.h"
#include "Settings.h"
#include "SettingsSection.h"
#include "SharedDefaults.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "WeakPasswordAlertWidget.h"
#include "Wnd_Auth.h"
#include "Wnd_Loading.h"
#include "Wnd_MsgHistory.h"
#include "Wnd_PinCode.h"
#include "Wnd_Registration.h"
#include "Wnd_RegistrationCode.h"
#include "Wnd_ResetPwd.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace TestSupport;

namespace {

constexpr int kWindowWait = QuorvelTest::kEventWait;
// A new account makes its RSA-4096 key pair at its first sign-in.
constexpr int kKeyPairWait = 120000;
const QString kSessionEnded = QStringLiteral("Сервер завершил сеанс. Войдите снова.");
const QString kDraft = QStringLiteral("after restart A");

// alice (1) and bob (2) have key pairs, their chat (100) a key; carol (3)
// has an e-mail address for the reset.
QJsonObject windowFixture()
{
    QJsonObject organisation = FixtureEditor(Organisation::readFixtureFile(QStringLiteral(
                                                 QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
                                   .withKeyPair("alice", TestKeys::pair(0))
                                   .withKeyPair("bob", TestKeys::pair(1))
                                   .withChatKeys(100, {{1, QByteArray(32, 'k')}})
                                   .fixture();
    QJsonArray users = organisation.value("users").toArray();
    for (int i = 0; i < users.size(); ++i) {
        QJsonObject user = users.at(i).toObject();
        if (user.value("login").toString() == QLatin1String("carol")) {
            user.insert("email", "carol@test.invalid");
            users.replace(i, user);
        }
    }
    organisation.insert("users", users);
    return organisation;
}

QuorvelSettings::Settings *settings()
{
    return QuorvelSettings::Settings::getInstance();
}

WSClient *link()
{
    return WSClient::getInstance();
}

QLineEdit *edit(QWidget *page, const char *name)
{
    return page->findChild<QLineEdit *>(QLatin1String(name));
}

QPushButton *button(QWidget *page, const char *name)
{
    return page->findChild<QPushButton *>(QLatin1String(name));
}

QString label(QWidget *page, const char *name)
{
    auto *line = page->findChild<QLabel *>(QLatin1String(name));
    return line ? line->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

} // namespace

// The main window's sign-in roads against the local server over TLS:
// registration with a code, password reset by e-mail, requests that end
// without their answer, a sign-in phase that times out, a server restart
// during a session, and the logout.
class TestSignInWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ApplicationEngineFixture> m_application;
    QTemporaryDir m_folder;

    MainWindow *openWindow()
    {
        settings()->addServer(m_server->address());
        settings()->setLastConnectedServer(QStringLiteral("wss://") + m_server->address());
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        return m_window.get();
    }

    bool waitForPage(QWidget *page, int timeout = kWindowWait)
    {
        return QTest::qWaitFor([&] { return m_window->currentPage() == page; }, timeout);
    }

    bool signedIn(int timeout = kWindowWait)
    {
        return QTest::qWaitFor(
            [&] {
                return m_window->sessionState() == MainWindow::SessionStarted && m_window->workspace()
                    && m_window->currentPage() == m_window->workspace();
            },
            timeout);
    }

    bool signIn(const QString &login, const QString &password, int timeout = kWindowWait)
    {
        Wnd_Auth *auth = m_window->authPage();
        if (!waitForPage(auth))
            return false;
        edit(auth, "loginEdit")->setText(login);
        edit(auth, "passwdEdit")->setText(password);
        button(auth, "entranceButton")->click();
        return signedIn(timeout) && dismissPasswordNotice();
    }

    // With QUORVEL_SCREENSHOT_DIR set, the window as it is now, as a PNG file there.
    void saveWindowPicture(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(300);
        m_window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // The demo's passwords are below the minimum: the notice said once after
    // signing in is put away, as its user would, by its own button.
    bool dismissPasswordNotice()
    {
        AlertsWidget *alerts = m_window->alerts();
        if (!alerts->isShowing(WeakPasswordAlertWidget::kAlertName))
            return true;
        auto *later = alerts->findChild<QPushButton *>(QStringLiteral("laterButton"));
        if (later)
            later->click();
        return QTest::qWaitFor([alerts] { return !alerts->isShowing(WeakPasswordAlertWidget::kAlertName); });
    }

    // The editor of the chat's pane, opened in the workspace; null when it does not open.
    ZKTextEdit *openChatEditor(int chatId)
    {
        ZK_Chat *chat = ContactList::getInstance()->findChatById(chatId);
        DoubleWidget *workspace = m_window->workspace();
        if (!chat || !workspace)
            return nullptr;
        auto *host = qobject_cast<Wnd_MsgHistory *>(workspace->hub().hostWidget());
        if (!host)
            return nullptr;
        workspace->hub().openConversation(chat);
        const auto open = [host, chat] {
            const int index = host->findChatIndex(chat);
            return index >= 0 && host->tabs()->currentIndex() == index;
        };
        if (!QTest::qWaitFor(open, kWindowWait))
            return nullptr;
        ChatWidget *pane = host->chatPane(host->tabs()->currentIndex());
        return pane ? pane->findChild<ZKTextEdit *>(QStringLiteral("text_field")) : nullptr;
    }

    // alice, signed in, has typed kDraft in the chat's editor and not sent it.
    ZKTextEdit *aliceTypingInTheChat()
    {
        openWindow();
        if (!signIn(QStringLiteral("alice"), QStringLiteral("alice-pass")))
            return nullptr;
        ZKTextEdit *editor = openChatEditor(100);
        if (editor)
            QTest::keyClicks(editor, kDraft);
        return editor;
    }

    QString sessionId() const
    {
        const QStringList sessions = m_server->connectedSessions();
        return sessions.isEmpty() ? QString() : sessions.last();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
        QCoreApplication::setApplicationName(SharedDefaults::kProductName);
        QVERIFY(m_folder.isValid());
        QVERIFY(QDir::setCurrent(m_folder.path()));
        TestKeys::prepare(2);
        // The workspace's navigation bar runs on the application's QML engine.
        m_application = std::make_unique<ApplicationEngineFixture>();
    }

    void cleanupTestCase() { m_application.reset(); }

    void init()
    {
        link()->stop();
        settings()->clear();
        QString error;
        m_server = TestServer::started(windowFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }

    void cleanup()
    {
        m_window.reset();
        link()->stop();
        link()->setSignInPhaseTimeout(WSClient::kDefaultSignInPhaseTimeout);
        link()->setAccountRequestTimeout(WSClient::kDefaultAccountRequestTimeout);
        link()->setPingInterval(WSClient::kDefaultPingInterval);
        link()->setKillConnectionInterval(WSClient::kDefaultKillConnectionInterval);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_server.reset();
    }

    void registrationWithTheServersCode_data()
    {
        QTest::addColumn<bool>("invitation");
        QTest::newRow("code the server printed") << false;
        QTest::newRow("administrator's invitation") << true;
    }

    void registrationWithTheServersCode()
    {
        QFETCH(bool, invitation);
        openWindow();
        QString code;
        if (invitation) {
            // An administrator invites, over the wire, then leaves the window
            // to the invited person.
            QVERIFY(signIn(QStringLiteral("alice"), QStringLiteral("alice-pass")));
            logic::ou::Director director;
            QSignalSpy issued(director.invite(), &logic::Invite::codeChanged);
            director.createInvite();
            QVERIFY(issued.wait(kWindowWait));
            code = director.invite()->code();
            m_window->showMinimized();
            auto *pin = qobject_cast<Wnd_PinCode *>(m_window->currentPage());
            QVERIFY(pin);
            Q_EMIT pin->logout();
            m_window->showNormal();
        } else {
            code = m_server->accounts().newRegistrationCode();
        }
        QVERIFY(waitForPage(m_window->authPage()));
        button(m_window->authPage(), "regButton")->click();
        Wnd_RegistrationCode *codePage = m_window->registrationCodePage();
        QVERIFY(waitForPage(codePage));
        // Regression: the pages made later opened as windows of their own
        // (titled "Form", in the screen's corner) beside a blank main window.
        for (QWidget *page :
             {static_cast<QWidget *>(codePage), static_cast<QWidget *>(m_window->registrationPage())}) {
            QVERIFY(!page->isWindow());
            QCOMPARE(page->window(), static_cast<QWidget *>(m_window.get()));
        }
        QVERIFY(codePage->isVisible());

        // A wrong code comes back to the page with the server's refusal.
        QTest::keyClicks(edit(codePage, "codeEdit"), QStringLiteral("not-a-real-code-0000"));
        button(codePage, "next")->click();
        QVERIFY(waitForPage(codePage));
        QTRY_COMPARE(label(codePage, "error"), QStringLiteral("Неверный код регистрации!"));

        edit(codePage, "codeEdit")->clear();
        QTest::keyClicks(edit(codePage, "codeEdit"), code);
        button(codePage, "next")->click();
        Wnd_Registration *registration = m_window->registrationPage();
        QVERIFY(waitForPage(registration));

        // A password guessed at once never leaves the page: it says why and
        // offers a passphrase.
        edit(registration, "name")->setText(QStringLiteral("Дана Новикова")); // not typeable in QTest
        QTest::keyClicks(edit(registration, "login"), QStringLiteral("alice"));
        QTest::keyClicks(edit(registration, "pwd"), QStringLiteral("aaaaaaaa"));
        QTest::keyClicks(edit(registration, "pwdConfirm"), QStringLiteral("aaaaaaaa"));
        button(registration, "regBtn")->click();
        QCOMPARE(
            label(registration, "errorLabel"),
            QStringLiteral("Пароль слишком простой: одна видеокарта подбирает его за доли секунды. Пароль "
                           "должен выдерживать подбор на одной видеокарте хотя бы год."));
        QVERIFY(button(registration, "generatePassphrase")->isVisible());
        QTest::qWait(200);
        QVERIFY(m_server->framesOf(QStringLiteral("registerUser")).isEmpty());
        QVERIFY(m_server->accounts().isRegistrationCode(code));

        // A login that exists is refused by the server.
        for (const char *field : {"pwd", "pwdConfirm"}) {
            edit(registration, field)->clear();
            QTest::keyClicks(edit(registration, field), QStringLiteral("Dana-orbit-lamp-42"));
        }
        button(registration, "regBtn")->click();
        QVERIFY(waitForPage(registration));
        QTRY_VERIFY(label(registration, "errorLabel").contains(QStringLiteral("логином уже существует")));

        edit(registration, "login")->clear();
        QTest::keyClicks(edit(registration, "login"), QStringLiteral("dana"));
        button(registration, "regBtn")->click();
        QVERIFY(waitForPage(m_window->authPage()));
        QVERIFY(m_server->organisation().userByLogin(QStringLiteral("dana")));
        // The login page says so, with the new login filled in.
        QCOMPARE(edit(m_window->authPage(), "loginEdit")->text(), QStringLiteral("dana"));
        QCOMPARE(label(m_window->authPage(), "errLabel"),
                 QStringLiteral("Регистрация завершена. Войдите с новым логином и паролем."));
        QVERIFY(!m_server->accounts().isRegistrationCode(code));

        // The new account signs in and makes its key pair.
        link()->setSignInPhaseTimeout(kKeyPairWait);
        QVERIFY(signIn(QStringLiteral("dana"), QStringLiteral("Dana-orbit-lamp-42"), kKeyPairWait));
        QVERIFY(!m_server->organisation().userByLogin(QStringLiteral("dana"))->publicKey.isEmpty());
    }

    void passwordResetByMail()
    {
        QString mailedCode;
        connect(m_server.get(), &TestServer::passwordResetCodeSent, this,
                [&mailedCode](const QString &email, const QString &code) {
                    if (email == QLatin1String("carol@test.invalid"))
                        mailedCode = code;
                });
        openWindow();
        QVERIFY(waitForPage(m_window->authPage()));
        button(m_window->authPage(), "forgotButton")->click();
        Wnd_ResetPwd *reset = m_window->resetPasswordPage();
        QVERIFY(waitForPage(reset));

        QTest::keyClicks(edit(reset, "emailEdit"), QStringLiteral("nobody@test.invalid"));
        button(reset, "sendCode")->click();
        QVERIFY(waitForPage(reset));
        QTRY_COMPARE(label(reset, "requestError"), QStringLiteral("Ошибка в email!"));

        QTest::keyClicks(edit(reset, "emailEdit"), QStringLiteral("carol@test.invalid"));
        button(reset, "sendCode")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!mailedCode.isEmpty(), kWindowWait);
        QTRY_VERIFY(edit(reset, "codeEdit")->isVisible());

        // A wrong code does not change the password.
        QTest::keyClicks(edit(reset, "codeEdit"), QStringLiteral("WRONGCOD"));
        QTest::keyClicks(edit(reset, "passwdEdit"), QStringLiteral("Carol-quiet-harbor-71x"));
        QTest::keyClicks(edit(reset, "confirmEdit"), QStringLiteral("Carol-quiet-harbor-71x"));
        button(reset, "savePass")->click();
        QTRY_COMPARE(label(reset, "restoreError"), QStringLiteral("Ошибка в сохранении пароля!"));

        // A new password guessed within hours is refused before it is sent.
        QTest::keyClicks(edit(reset, "codeEdit"), mailedCode);
        QTest::keyClicks(edit(reset, "passwdEdit"), QStringLiteral("Carol-new1"));
        QTest::keyClicks(edit(reset, "confirmEdit"), QStringLiteral("Carol-new1"));
        const int resets = m_server->framesOf(QStringLiteral("passwordReset")).size();
        button(reset, "savePass")->click();
        QVERIFY(label(reset, "restoreError").startsWith(QStringLiteral("Пароль слишком простой")));
        QTest::qWait(200);
        QCOMPARE(m_server->framesOf(QStringLiteral("passwordReset")).size(), resets);
        QCOMPARE(edit(reset, "codeEdit")->text(), mailedCode);

        for (const char *field : {"passwdEdit", "confirmEdit"}) {
            edit(reset, field)->clear();
            QTest::keyClicks(edit(reset, field), QStringLiteral("Carol-quiet-harbor-71x"));
        }
        button(reset, "savePass")->click();
        QVERIFY(waitForPage(m_window->authPage()));

        // The old password is gone; the new one signs in (with a new key pair).
        edit(m_window->authPage(), "loginEdit")->setText(QStringLiteral("carol"));
        edit(m_window->authPage(), "passwdEdit")->setText(QStringLiteral("carol-pass"));
        button(m_window->authPage(), "entranceButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(label(m_window->authPage(), "errLabel"),
                                  QStringLiteral("Неправильный логин или пароль"), kWindowWait);
        link()->setSignInPhaseTimeout(kKeyPairWait);
        QVERIFY(signIn(QStringLiteral("carol"), QStringLiteral("Carol-quiet-harbor-71x"), kKeyPairWait));
    }

    void requestsWithoutAnAnswerEnd_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("refused") << false;
        QTest::newRow("unanswered") << true;
    }

    // The page waits no longer than the time-out, shows why and is usable.
    void requestsWithoutAnAnswerEnd()
    {
        QFETCH(bool, silent);
        // Only an unanswered request is to run into the time-out.
        link()->setAccountRequestTimeout(silent ? 600 : WSClient::kDefaultAccountRequestTimeout);
        const CommandScript script
            = silent ? CommandScript::ignore() : CommandScript::replyWith({{"command", "not_authorized"}});
        m_server->script(QStringLiteral("checkRegistrationCode"), script);
        m_server->script(QStringLiteral("passwordResetRequest"), script);
        const QString text = silent
            ? QStringLiteral("Сервер не ответил на запрос. Проверьте подключение и повторите попытку.")
            : QStringLiteral("Сервер отклонил запрос. Повторите попытку позже.");
        openWindow();
        QVERIFY(waitForPage(m_window->authPage()));

        m_window->showRegistrationCode();
        Wnd_RegistrationCode *codePage = m_window->registrationCodePage();
        QTest::keyClicks(edit(codePage, "codeEdit"), QStringLiteral("abcdefghijklmnopqrst"));
        button(codePage, "next")->click();
        QVERIFY(qobject_cast<Wnd_Loading *>(m_window->currentPage()));
        QVERIFY(waitForPage(codePage));
        QCOMPARE(label(codePage, "error"), text);
        QCOMPARE(edit(codePage, "codeEdit")->text(), QStringLiteral("abcdefghijklmnopqrst"));
        QVERIFY(edit(codePage, "codeEdit")->isEnabled());

        m_window->showResetPassword();
        Wnd_ResetPwd *reset = m_window->resetPasswordPage();
        QTest::keyClicks(edit(reset, "emailEdit"), QStringLiteral("alice@test.invalid"));
        button(reset, "sendCode")->click();
        QVERIFY(qobject_cast<Wnd_Loading *>(m_window->currentPage()));
        QVERIFY(waitForPage(reset));
        QCOMPARE(label(reset, "requestError"), text);
    }

    // A sign-in step the server never answers ends on the login form with
    // the connection banner, not on a spinner.
    void unansweredLoginReturnsToTheForm()
    {
        m_server->script(QStringLiteral("login"), CommandScript::ignore());
        openWindow();
        QVERIFY(waitForPage(m_window->authPage()));
        // Connecting is not the step under test: it keeps the usual clock.
        link()->setSignInPhaseTimeout(3000);
        edit(m_window->authPage(), "loginEdit")->setText(QStringLiteral("alice"));
        edit(m_window->authPage(), "passwdEdit")->setText(QStringLiteral("alice-pass"));
        button(m_window->authPage(), "entranceButton")->click();
        QVERIFY(qobject_cast<Wnd_Loading *>(m_window->currentPage()));
        QVERIFY(waitForPage(m_window->authPage()));
        QVERIFY(!m_window->alerts()->isHidden());
        QVERIFY(qobject_cast<ConnectionAlertWidget *>(m_window->alerts()->currentAlert()));
    }

    // A frozen server: the watchdog ends the link and the banner is there at
    // once; reconnecting to a server that takes the connection and then says
    // nothing ends within the sign-in phase bound, and the banner stays up
    // the whole time (it once went as soon as the WebSocket opened).
    void frozenServerKeepsTheBanner_data()
    {
        QTest::addColumn<int>("stall");
        QTest::newRow("accepted, no TLS handshake") << int(TestServer::Stall::AfterAccept);
        QTest::newRow("WebSocket open, no greeting") << int(TestServer::Stall::AfterUpgrade);
    }

    void frozenServerKeepsTheBanner()
    {
        QFETCH(int, stall);
        // Short, but far above a pong's way on a loaded machine.
        link()->setPingInterval(200);
        link()->setKillConnectionInterval(3000);
        link()->setSignInPhaseTimeout(3000);
        openWindow();
        QVERIFY(signIn(QStringLiteral("alice"), QStringLiteral("alice-pass")));
        QSignalSpy errors(link(), &WSClient::connectionError);
        const auto bannerShown = [this] {
            return !m_window->alerts()->isHidden()
                && qobject_cast<ConnectionAlertWidget *>(m_window->alerts()->currentAlert());
        };
        m_server->setStall(TestServer::Stall(stall));
        m_server->stopAnswering(sessionId());
        QVERIFY(errors.wait(kWindowWait));
        QVERIFY(bannerShown());

        QSignalSpy stalled(m_server.get(), &TestServer::connectionStalled);
        QSignalSpy opened(link(), &WSClient::connected);
        qobject_cast<ConnectionAlertWidget *>(m_window->alerts()->currentAlert())->reconnectButtonClicked();
        QVERIFY(stalled.wait(kWindowWait));
        // Where the server lets the WebSocket open, the window has heard of it.
        if (TestServer::Stall(stall) == TestServer::Stall::AfterUpgrade)
            QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kWindowWait);
        QVERIFY(bannerShown());
        QVERIFY(errors.wait(kWindowWait));
        QCOMPARE(errors.count(), 2);
        QVERIFY(bannerShown());
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));

        // Served again: the session comes back and the banner goes.
        m_server->setStall(TestServer::Stall::None);
        qobject_cast<ConnectionAlertWidget *>(m_window->alerts()->currentAlert())->reconnectButtonClicked();
        QVERIFY(signedIn());
        QTRY_VERIFY(!bannerShown());
    }

    // A restarted server that kept its sessions takes the client back as it
    // was: signed in, the same chat open, the text being typed still there.
    // (The demo server's restart used to forget them, and the client fell
    // back to its login page.)
    void serverRestartKeepsTheSession()
    {
        QPointer<ZKTextEdit> editor = aliceTypingInTheChat();
        QVERIFY(editor);
        QPointer<DoubleWidget> workspace = m_window->workspace();
        QSignalSpy errors(link(), &WSClient::connectionError);
        QString error;
        QVERIFY2(m_server->restart(&error), qPrintable(error));
        QVERIFY(errors.wait(kWindowWait));

        QSignalSpy back(link(), &WSClient::contactListReceived);
        auto *banner = qobject_cast<ConnectionAlertWidget *>(m_window->alerts()->currentAlert());
        QVERIFY(banner);
        banner->reconnectButtonClicked();
        QVERIFY(back.wait(kWindowWait));
        QVERIFY(signedIn());
        QTRY_VERIFY(m_window->alerts()->isHidden());
        QCOMPARE(m_window->workspace(), workspace.data());
        QVERIFY(editor);
        QCOMPARE(editor->toPlainText(), kDraft);
        QCOMPARE(openChatEditor(100), editor.data());
        QVERIFY(!QuorvelSettings::Parameters::getInstance()->getPrivateKey().isEmpty());
    }

    void serverRestartEndsTheSession_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QString>("nextUser");
        QTest::newRow("server restarted without its sessions") << true << "alice";
        QTest::newRow("session login refused") << false << "alice";
        QTest::newRow("another user signs in next") << true << "bob";
    }

    // A server that no longer knows the session ends it cleanly: the login
    // page, a short explanation, the login kept; signing in again works.
    // What the user was typing neither lands in the login page nor is lost:
    // it waits in the user's own workspace, which nobody else gets to see.
    void serverRestartEndsTheSession()
    {
        QFETCH(bool, restart);
        QFETCH(QString, nextUser);
        QPointer<ZKTextEdit> editor = aliceTypingInTheChat();
        QVERIFY(editor);
        QPointer<DoubleWidget> workspace = m_window->workspace();
        QSignalSpy errors(link(), &WSClient::connectionError);
        if (restart) {
            QString error;
            QVERIFY2(m_server->restart(&error, TestServer::Sessions::Forgotten), qPrintable(error));
        } else {
            m_server->script(QStringLiteral("login"),
                             CommandScript::replyWith({{"command", "not_authorized"}}, 1));
            m_server->dropConnection(sessionId());
        }
        QVERIFY(errors.wait(kWindowWait));
        auto *banner = qobject_cast<ConnectionAlertWidget *>(m_window->alerts()->currentAlert());
        QVERIFY(banner);
        banner->reconnectButtonClicked();

        QVERIFY(waitForPage(m_window->authPage()));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionNone));
        QCOMPARE(label(m_window->authPage(), "errLabel"), kSessionEnded);
        QCOMPARE(edit(m_window->authPage(), "loginEdit")->text(), QStringLiteral("alice"));
        QVERIFY(QuorvelSettings::Parameters::getInstance()->getPrivateKey().isEmpty());
        // The keyboard reaches no field of the page: the rest of the chat text
        // goes nowhere near the login or the password.
        QWidget *typing = m_window->focusWidget();
        QVERIFY(typing);
        QVERIFY(!qobject_cast<QLineEdit *>(typing));
        QTest::keyClicks(typing, QStringLiteral(" B"));
        QCOMPARE(edit(m_window->authPage(), "loginEdit")->text(), QStringLiteral("alice"));
        QCOMPARE(edit(m_window->authPage(), "passwdEdit")->text(), QString());
        QVERIFY(workspace);
        QVERIFY(!workspace->isVisible());

        const QString password = nextUser + QStringLiteral("-pass");
        QVERIFY(signIn(nextUser, password));
        if (nextUser == QLatin1String("alice")) {
            QCOMPARE(m_window->workspace(), workspace.data());
            QVERIFY(editor);
            QCOMPARE(editor->toPlainText(), kDraft);
        } else {
            QVERIFY(m_window->workspace() != workspace.data());
            QTRY_VERIFY(!workspace);
        }
        // Locking and unlocking with the right password works again.
        m_window->showMinimized();
        auto *pin = qobject_cast<Wnd_PinCode *>(m_window->currentPage());
        QVERIFY(pin);
        pin->login(password);
        QVERIFY(signedIn());
    }

    // A client that quits to install an update is not closed, it just ends;
    // the install helper starts it again without arguments. It used to open
    // at the screen's corner, over its neighbour, instead of in its place.
    void relaunchKeepsThePlace()
    {
        openWindow();
        QVERIFY(waitForPage(m_window->authPage()));
        const QRect place(QPoint(260, 140), m_window->minimumSize() + QSize(60, 40));
        m_window->setGeometry(place);
        QTRY_COMPARE(m_window->geometry(), place);
        m_window.reset();

        openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(m_window->geometry(), place);
    }

    // A sign-in with a password below the minimum says so once, with how
    // long the server's copy holds out, and leads to the change page; the
    // password and its estimate never reach the log.
    void weakPasswordSaidOnceAfterSignIn()
    {
        static QStringList *logged = nullptr;
        QStringList lines;
        logged = &lines;
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                logged->append(message);
                previous(type, context, message);
            });
        // Also when a check fails on the way.
        const auto restore = qScopeGuard([] {
            qInstallMessageHandler(previous);
            logged = nullptr;
        });
        openWindow();
        Wnd_Auth *auth = m_window->authPage();
        QVERIFY(waitForPage(auth));
        edit(auth, "loginEdit")->setText(QStringLiteral("alice"));
        edit(auth, "passwdEdit")->setText(QStringLiteral("alice-pass"));
        button(auth, "entranceButton")->click();
        QVERIFY(signedIn());
        AlertsWidget *alerts = m_window->alerts();
        QTRY_VERIFY(alerts->isShowing(WeakPasswordAlertWidget::kAlertName));
        const QString said = alerts->currentAlert()->spokenText();
        QVERIFY2(
            said.startsWith(QStringLiteral("Ваш пароль слишком простой: тот, к кому попадёт копия ключа с "
                                           "сервера, подберёт его на одной видеокарте за доли секунды.")),
            qPrintable(said));
        QVERIFY2(said.endsWith(
                     QStringLiteral("Пароль должен выдерживать подбор на одной видеокарте хотя бы год.")),
                 qPrintable(said));
        QVERIFY(alerts->findChild<QPushButton *>(QStringLiteral("laterButton"))->isVisible());
        saveWindowPicture(QStringLiteral("weak-password-notice-ru"));
        {
            // The notice in the other language as the language switch gives it.
            QTranslator english;
            QVERIFY(english.load(QStringLiteral(":/translations/en.qm")));
            QCoreApplication::installTranslator(&english);
            QTRY_VERIFY2(alerts->currentAlert()->spokenText().startsWith(
                             QStringLiteral("Your password is too easy: whoever gets the copy of your key")),
                         qPrintable(alerts->currentAlert()->spokenText()));
            QCOMPARE(alerts->findChild<QPushButton *>(QStringLiteral("laterButton"))->text(),
                     QStringLiteral("Later"));
            saveWindowPicture(QStringLiteral("weak-password-notice-en"));
            QCoreApplication::removeTranslator(&english);
        }

        alerts->findChild<QPushButton *>(QStringLiteral("changePasswordButton"))->click();
        DoubleWidget *workspace = m_window->workspace();
        QTRY_VERIFY(workspace->settingsSectionIsCurrent());
        AccountWidget *account = workspace->settingsSection()->accountPage();
        QTRY_VERIFY(account->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(),
                     account->findChild<QWidget *>(QStringLiteral("oldPassEdit")));

        alerts->findChild<QPushButton *>(QStringLiteral("laterButton"))->click();
        QTRY_VERIFY(!alerts->isShowing(WeakPasswordAlertWidget::kAlertName));
        // Once: the session opened again after a lock says nothing more.
        m_window->showMinimized();
        auto *pin = qobject_cast<Wnd_PinCode *>(m_window->currentPage());
        QVERIFY(pin);
        pin->login(QStringLiteral("alice-pass"));
        QVERIFY(signedIn());
        QTest::qWait(200);
        QVERIFY(!alerts->isShowing(WeakPasswordAlertWidget::kAlertName));

        for (const QString &line : qAsConst(lines)) {
            QVERIFY2(!line.contains(QStringLiteral("alice-pass")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("доли секунды")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("fraction of a second")), qPrintable(line));
        }
    }

    // Where the organisation requires it, the change comes before anything
    // else: the profile page stays in front until the server took a new
    // password, and the notice has no way to put it off.
    void requiredChangeComesFirst()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("policy.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[password]\nrequireChange=true\n[Locked]\nkeys=password/requireChange\n");
        file.close();
        const QuorvelSettings::OrganisationPolicy policy
            = QuorvelSettings::OrganisationPolicy::readFile(file.fileName());
        QCOMPARE(policy.state(), QuorvelSettings::OrganisationPolicy::State::Applied);
        openWindow();
        m_window->setPasswordPolicy(policy);
        Wnd_Auth *auth = m_window->authPage();
        QVERIFY(waitForPage(auth));
        edit(auth, "loginEdit")->setText(QStringLiteral("alice"));
        edit(auth, "passwdEdit")->setText(QStringLiteral("alice-pass"));
        button(auth, "entranceButton")->click();
        QVERIFY(signedIn());
        AlertsWidget *alerts = m_window->alerts();
        QTRY_VERIFY(alerts->isShowing(WeakPasswordAlertWidget::kAlertName));
        QVERIFY(!alerts->findChild<QPushButton *>(QStringLiteral("laterButton"))->isVisible());
        QVERIFY(alerts->currentAlert()->spokenText().contains(QStringLiteral("Организация требует")));
        DoubleWidget *workspace = m_window->workspace();
        QTRY_VERIFY(workspace->settingsSectionIsCurrent());
        saveWindowPicture(QStringLiteral("weak-password-required-ru"));

        // Another section is left for the profile page again.
        workspace->controller()->setCurrent(workspace->chatsSection()->id());
        QTRY_VERIFY(workspace->settingsSectionIsCurrent());

        AccountWidget *account = workspace->settingsSection()->accountPage();
        const QString strong = QStringLiteral("Quiet-harbor-orbit-17");
        account->findChild<QLineEdit *>(QStringLiteral("oldPassEdit"))->setText(QStringLiteral("alice-pass"));
        account->findChild<QLineEdit *>(QStringLiteral("newPassEdit"))->setText(strong);
        account->findChild<QLineEdit *>(QStringLiteral("confirmPassEdit"))->setText(strong);
        account->save();
        QTRY_VERIFY_WITH_TIMEOUT(!alerts->isShowing(WeakPasswordAlertWidget::kAlertName), kWindowWait);
        QCOMPARE(m_server->organisation().userByLogin(QStringLiteral("alice"))->passwordText,
                 ZK_Crypt::hashToText(ZK_Crypt::passwordHash2(strong)));
        workspace->controller()->setCurrent(workspace->chatsSection()->id());
        QTest::qWait(200);
        QVERIFY(!workspace->settingsSectionIsCurrent());
    }

    void logoutLeavesNoQmlWarning()
    {
        openWindow();
        QVERIFY(signIn(QStringLiteral("alice"), QStringLiteral("alice-pass")));
        QPointer<DoubleWidget> workspace = m_window->workspace();
        QTest::qWait(200); // the navigation bar has loaded
        m_window->showMinimized();
        auto *pin = qobject_cast<Wnd_PinCode *>(m_window->currentPage());
        QVERIFY(pin);

        QVERIFY2(ApplicationEngineFixture::qmlWarnings().isEmpty(),
                 qPrintable(ApplicationEngineFixture::qmlWarnings().join(QLatin1Char('\n'))));
        Q_EMIT pin->logout();
        QVERIFY(waitForPage(m_window->authPage()));
        QTRY_VERIFY(!workspace);
        QTest::qWait(200);
        QVERIFY2(ApplicationEngineFixture::qmlWarnings().isEmpty(),
                 qPrintable(ApplicationEngineFixture::qmlWarnings().join(QLatin1Char('\n'))));
    }
};

QUORVEL_TEST_MAIN(TestSignInWindow)
#include "tst_signin_window.moc"
