/*
 * Runs one real main window and one test client against a local server in a single process, and
 * drives calls between them. The server starts once and is shared by the tests, while the main
 * window is rebuilt at the start of each test over the same WSClient and settings singletons.
 * Login goes through the login page's own signal, after which the tests poll the window, the peer
 * and the server until they agree. User ids are fixed: 1 is alice, 2 is bob. The first two tests
 * have bob call alice; the last needs him offline, so it drops him first.
 */
#include "AppSectionController.h"
#include "CallCommands.h"
#include "CallObjects.h"
#include "CallRig.h"
#include "ChatModel.h"
#include "ChatSection.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "DoubleWidget.h"
#include "MainWindow.h"
#include "SharedDefaults.h"
#include "SyntheticAudioBackend.h"
#include "SystemCallMessage.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "UserMessageWidget.h"
#include "WSClient.h"
#include "Wnd_Auth.h"
#include "Wnd_MsgHistory.h"
#include "ZK_User.h"

#include <QDir>
#include <QScopeGuard>
#include <QTranslator>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using CallRig::Member;

namespace {

constexpr int kCallWindowWait = QuorvelTest::kEventWait;

QuorvelSettings::Settings *settings()
{
    return QuorvelSettings::Settings::getInstance();
}

} // namespace

// A real main window (alice) against a client of the tests (bob), through our
// server over TLS: the call window the main window made rings, answers and ends.
class TestE2eCallWindow : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last: AudioBackend holds a plain pointer to it while the
    // other members are alive.
    SyntheticAudioBackend m_devices;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<Member> m_bob;

    // alice's main window on the login page, connected to the server.
    bool openAliceWindow()
    {
        // The old window goes before the shared client is stopped. No event loop runs between
        // these lines, so objects it released with deleteLater() are deleted by the explicit
        // sendPostedEvents() call, before the settings are cleared and a new window is built.
        m_window.reset();
        WSClient::getInstance()->stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::setApplicationName(SharedDefaults::kProductName);
        // A fresh session: no stored session id the server would find locked.
        settings()->clear();
        // Written after clear(), which would otherwise wipe them, and before the window is built.
        // "alice" is one of the two input devices set in initTestCase().
        settings()->setPreferredAudioInput(QStringLiteral("alice"));
        settings()->addServer(m_server->address());
        settings()->setLastConnectedServer(QStringLiteral("wss://") + m_server->address());
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        // False means the login page did not come up in time; callers check it with QVERIFY.
        return QTest::qWaitFor([this] { return m_window->currentPage() == m_window->authPage(); },
                               kCallWindowWait);
    }

    // bob, signed in with his own client.
    bool signInBob()
    {
        // The first test leaves bob in place and he is used again here. When the second test runs
        // alone, he is made and signed in below.
        if (m_bob)
            return true;
        m_bob = std::make_unique<Member>(QStringLiteral("bob"), 2);
        return CallRig::signIn(*m_bob, m_server->address(), kCallWindowWait);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
        // Set before any window or member exists, so both sides of a call take their key pair from
        // the rig.
        Calls::RsaKeyStorage::instance().setGenerator(&CallRig::testPair);
        m_devices.setDevices(AudioMode::Input, {"alice", "bob"});
        AudioBackend::install(&m_devices);
        QString error;
        m_server = TestServer::started(CallRig::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }
    void cleanupTestCase()
    {
        // Both clients are destroyed, deferred deletions included, before the backend is taken
        // away.
        m_bob.reset();
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AudioBackend::install(nullptr);
    }

    void incomingCallInTheMainWindow()
    {
        m_bob = std::make_unique<Member>(QStringLiteral("bob"), 2);
        QVERIFY(openAliceWindow());
        Q_EMIT m_window->authPage()->loginData(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        // The workspace is checked for null before it is compared, since a null page would
        // otherwise equal a null workspace.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->sessionState() == MainWindow::SessionStarted
                                     && m_window->workspace()
                                     && m_window->currentPage() == m_window->workspace(),
                                 kCallWindowWait);

        // bob signs in with his own client and calls alice.
        QVERIFY(CallRig::signIn(*m_bob, m_server->address(), kCallWindowWait));
        // 1 is alice's user id. She is already signed in at this point, so the invite finds her
        // online.
        m_bob->direct()->createRequestCallInvite(1);

        Calls::CallWidget *window = m_window->callObjects()->callWidget();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kCallWindowWait);
        // Looks the label up by object name and reads its text afresh on each call, so the QTRY
        // macros below see it change.
        const auto label
            = [window](const char *name) { return window->findChild<QLabel *>(QLatin1String(name))->text(); };
        QCOMPARE(label("typeCall"), QStringLiteral("Входящий вызов"));
        // The caller by name, not login.
        QCOMPARE(label("login"), QStringLiteral("Борис"));

        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("accept")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(label("callStatus"), QStringLiteral("Соединение установлено"),
                                  kCallWindowWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_bob->label("callStatus"), QStringLiteral("Соединение установлено"),
                                  kCallWindowWait);
        // The talk time runs.
        QTRY_COMPARE_WITH_TIMEOUT(label("timer"), QStringLiteral("00:00:02"), QuorvelTest::kEventWait);

        // Closing the window ends the call on both sides.
        QVERIFY(window->close());
        QTRY_VERIFY_WITH_TIMEOUT(!m_bob->window()->isVisible(), kCallWindowWait);
        QVERIFY(!window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->callsDirector()->callInProgress(), kCallWindowWait);
        QVERIFY(!m_bob->direct()->callInProgress());
        // The server has to drop its call record too, or the next test would begin with a call
        // still active.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().activeCalls(), 0, kCallWindowWait);
    }

    // bob calls the moment the server accepts alice's login, before her
    // contact list arrives: the call objects made at sign-in ring.
    void callRightAfterSignInRings()
    {
        QVERIFY(signInBob());
        QVERIFY(openAliceWindow());
        // No call objects exist before login, so the ones that ring below were made by this
        // sign-in.
        QVERIFY(!m_window->callObjects());
        // Ends the connection below when the test returns, even on a failed check. WSClient
        // outlives the test: without this, alice's login in the next test would run the lambda
        // while m_bob is null.
        QObject context;
        connect(WSClient::getInstance(), &WSClient::login, &context,
                [this] { m_bob->direct()->createRequestCallInvite(1); });
        Q_EMIT m_window->authPage()->loginData(QStringLiteral("alice"), QStringLiteral("alice-pass"));

        QTRY_VERIFY_WITH_TIMEOUT(
            m_window->callObjects() && m_window->callObjects()->callWidget()->isVisible(), kCallWindowWait);
        Calls::CallWidget *window = m_window->callObjects()->callWidget();
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("typeCall"))->text(),
                 QStringLiteral("Входящий вызов"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("login"))->text(), QStringLiteral("Борис"));

        // Closed without being answered, which must end the call for the caller as well.
        QVERIFY(window->close());
        QTRY_VERIFY_WITH_TIMEOUT(!m_bob->direct()->callInProgress(), kCallWindowWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->callsDirector()->callInProgress(), kCallWindowWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().activeCalls(), 0, kCallWindowWait);
    }

    // A call to someone the server cannot reach ("call_offline") left the
    // window "calling" until the caller gave up. It ends at once, saying the
    // person is not reachable, and the call's row in the dialog says it was
    // not answered. QUORVEL_SCREENSHOT_DIR keeps pictures of
    // both; with QUORVEL_SCREENSHOT_LANGUAGE=en, in English.
    void callToSomeoneNotReachableEndsAtOnce()
    {
        // Declared outside the if because installTranslator() does not take ownership. The guard
        // below is declared later, so it runs first and the translator is removed before it is
        // destroyed; removing one that was never installed does no harm.
        QTranslator english;
        if (qEnvironmentVariable("QUORVEL_SCREENSHOT_LANGUAGE") == QLatin1String("en")) {
            QVERIFY(english.load(QStringLiteral(":/translations/en.qm")));
            QCoreApplication::installTranslator(&english);
        }
        const auto restore = qScopeGuard([&english] { QCoreApplication::removeTranslator(&english); });
        m_bob.reset(); // bob is not signed in anywhere
        QVERIFY(openAliceWindow());
        Q_EMIT m_window->authPage()->loginData(QStringLiteral("alice"), QStringLiteral("alice-pass"));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->sessionState() == MainWindow::SessionStarted
                                     && m_window->workspace() && m_window->callObjects(),
                                 kCallWindowWait);
        // The server may notice bob's closed link late. Calling before that could still find him
        // online and ring.
        QTRY_VERIFY_WITH_TIMEOUT(!m_server->isOnline(2), kCallWindowWait);
        ZK_User *bob = ContactList::getInstance()->findUserById(2);
        QVERIFY(bob);
        DoubleWidget *workspace = m_window->workspace();
        workspace->controller()->setCurrent(workspace->chatsSection()->id());
        ContactChatFlow &hub = workspace->hub();
        hub.openConversation(bob);
        auto *host = static_cast<Wnd_MsgHistory *>(hub.hostWidget());
        UserMessageWidget *pane = nullptr;
        // The assignment inside the condition is intended: each poll looks the pane up again, and
        // the last value is kept for the steps below.
        QTRY_VERIFY_WITH_TIMEOUT((pane = host->dialogPane(host->findUserIndex(bob))) != nullptr,
                                 kCallWindowWait);
        // Lets the first history load finish, so it cannot change the rows while the call's row is
        // looked for.
        QTRY_VERIFY_WITH_TIMEOUT(!pane->model()->isLoading(), kCallWindowWait);

        // The server is shared with the earlier tests, so the count is taken relative to now: with
        // 2 frames before, exactly 3 are expected after, meaning one invite and no repeat.
        const int invites = m_server->framesOf(QStringLiteral("callInvite")).size();
        // Attached before the call starts, so that an immediate end is not missed.
        QSignalSpy ended(m_window->callsDirector(), &Calls::CallsDirector::callEnd);
        m_window->callsDirector()->createRequestCallInvite(2);
        Calls::CallWidget *window = m_window->callObjects()->callWidget();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kCallWindowWait);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kCallWindowWait);
        QCOMPARE(m_server->framesOf(QStringLiteral("callInvite")).size(), invites + 1);
        QVERIFY(!m_window->callsDirector()->callInProgress());
        // The expected text goes through translate() as well, so the check holds with the English
        // translator installed.
        QCOMPARE(
            window->findChild<QLabel *>(QStringLiteral("callStatus"))->text(),
            QCoreApplication::translate("Calls::CallsDirector", "Абонент недоступен. Вызов не состоялся."));

        // The call's row: the user's own call, which rang nowhere.
        const auto callRowText = [pane]() -> QString {
            // Searches from the last row back, so a call from an earlier test is not picked while
            // a later one is present. With no call row yet it returns an empty string, and the
            // comparison below keeps polling.
            const ChatModel *model = pane->model();
            for (int row = model->rowCount() - 1; row >= 0; --row) {
                for (const BaseMessage *record : model->messagesAt(row)) {
                    if (const auto *call = dynamic_cast<const SystemCallMessage *>(record))
                        return call->text();
                }
            }
            return QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(callRowText(),
                                  QCoreApplication::translate("QObject", "Исходящий вызов: нет ответа."),
                                  kCallWindowWait);
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            // Runs the event loop briefly before the pictures are taken. The folder must already
            // exist: save() does not create it, and a failed save fails the test.
            QTest::qWait(200);
            QVERIFY(window->grab().save(QDir(folder).filePath(QStringLiteral("call-not-reachable.png"))));
            host->resize(700, 480);
            QVERIFY(host->grab().save(QDir(folder).filePath(QStringLiteral("call-not-reachable-row.png"))));
        }
        // The window closes on its own, as after any failed call.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kCallWindowWait);
        QCOMPARE(m_server->calls().activeCalls(), 0);
    }
};

QUORVEL_TEST_MAIN(TestE2eCallWindow)
#include "tst_e2e_callwindow.moc"
