#include "CallCommands.h"
#include "CallObjects.h"
#include "CallRig.h"
#include "DoubleWidget.h"
#include "MainWindow.h"
#include "SharedDefaults.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "Wnd_Auth.h"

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
    SyntheticAudioBackend m_devices;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<Member> m_bob;

    // alice's main window on the login page, connected to the server.
    bool openAliceWindow()
    {
        m_window.reset();
        WSClient::getInstance()->stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::setApplicationName(SharedDefaults::kProductName);
        // A fresh session: no stored session id the server would find locked.
        settings()->clear();
        settings()->setPreferredAudioInput(QStringLiteral("alice"));
        settings()->addServer(m_server->address());
        settings()->setLastConnectedServer(QStringLiteral("wss://") + m_server->address());
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        return QTest::qWaitFor([this] { return m_window->currentPage() == m_window->authPage(); },
                               kCallWindowWait);
    }

    // bob, signed in with his own client.
    bool signInBob()
    {
        if (m_bob)
            return true;
        m_bob = std::make_unique<Member>(QStringLiteral("bob"), 2);
        return CallRig::signIn(*m_bob, m_server->address(), kCallWindowWait);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
        Calls::RsaKeyStorage::instance().setGenerator(&CallRig::testPair);
        m_devices.setDevices(AudioMode::Input, {"alice", "bob"});
        AudioBackend::install(&m_devices);
        QString error;
        m_server = TestServer::started(CallRig::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }
    void cleanupTestCase()
    {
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
        QTRY_VERIFY_WITH_TIMEOUT(m_window->sessionState() == MainWindow::SessionStarted
                                     && m_window->workspace()
                                     && m_window->currentPage() == m_window->workspace(),
                                 kCallWindowWait);

        // bob signs in with his own client and calls alice.
        QVERIFY(CallRig::signIn(*m_bob, m_server->address(), kCallWindowWait));
        m_bob->direct()->createRequestCallInvite(1);

        Calls::CallWidget *window = m_window->callObjects()->callWidget();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kCallWindowWait);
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
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().activeCalls(), 0, kCallWindowWait);
    }

    // bob calls the moment the server accepts alice's login, before her
    // contact list arrives: the call objects made at sign-in ring.
    void callRightAfterSignInRings()
    {
        QVERIFY(signInBob());
        QVERIFY(openAliceWindow());
        QVERIFY(!m_window->callObjects());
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

        QVERIFY(window->close());
        QTRY_VERIFY_WITH_TIMEOUT(!m_bob->direct()->callInProgress(), kCallWindowWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->callsDirector()->callInProgress(), kCallWindowWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->calls().activeCalls(), 0, kCallWindowWait);
    }
};

QUORVEL_TEST_MAIN(TestE2eCallWindow)
#include "tst_e2e_callwindow.moc"
