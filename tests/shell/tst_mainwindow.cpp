#include "../inactivity/FakeInactivityEnvironment.h"
#include "AccountWidget.h"
#include "AlertsWidget.h"
#include "AppModule.h"
#include "AppSectionController.h"
#include "AppSectionInfo.h"
#include "AppSectionPanel.h"
#include "AppSystemTray.h"
#include "ApplicationFont.h"
#include "AudioInput.h"
#include "CallObjects.h"
#include "CallsDirector.h"
#include "CallsSettingsWidget.h"
#include "ChatCallWidget.h"
#include "ChatCallsDirector.h"
#include "ChatSection.h"
#include "ConnectionAlertWidget.h"
#include "ContactKeys.h"
#include "ContactListWidgetV2.h"
#include "DoubleWidget.h"
#include "InactivityMonitor.h"
#include "MainWindow.h"
#include "Organisation.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "ScriptedPrompt.h"
#include "SectionQmlTypes.h"
#include "ServerEditor.h"
#include "ServerSelector.h"
#include "SessionHandOver.h"
#include "Settings.h"
#include "SettingsSection.h"
#include "SharedDefaults.h"
#include "SharedQmlEngine.h"
#include "SignedBlock.h"
#include "SyntheticAudioBackend.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "TextScale.h"
#include "UpdateAlertWidget.h"
#include "UserMessageWidget.h"
#include "UserPrompt.h"
#include "WSClient.h"
#include "WeakPasswordAlertWidget.h"
#include "WindowFit.h"
#include "Wnd_Auth.h"
#include "Wnd_Loading.h"
#include "Wnd_PinCode.h"
#include "Wnd_Registration.h"
#include "Wnd_RegistrationCode.h"
#include "Wnd_ResetPwd.h"
#include "ZKTextEdit.h"
#include "ZK_Crypt.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTranslator>
#include <QtTest>

using namespace TestSupport;
using namespace WindowFit;

namespace {

const QString kLogin = QStringLiteral("alice");
const QString kPassword = QStringLiteral("alice-pass");
constexpr int kAlice = 1;
constexpr int kBob = 2;
const QString kIceFile = QStringLiteral("webRTC.config");
// What the server announces when a connection starts.
const QJsonArray kAnnouncedIceServers {QJsonObject {{"urls", "stun:announced.invalid"}}};
constexpr int kWait = QuorvelTest::kEventWait;

// The shared test organisation; alice (1) and bob (2) have key pairs, so
// signing in needs no key generation and a dialog key can be wrapped for bob.
QJsonObject fixture()
{
    QJsonObject organisation
        = Organisation::readFixtureFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json"));
    QJsonArray users = organisation.value("users").toArray();
    QJsonObject alice = users.at(0).toObject();
    alice.insert("public_key", QString::fromLatin1(TestKeys::pair(0).publicPem));
    alice.insert("private_key", QString::fromLatin1(TestKeys::pair(0).privatePem));
    users.replace(0, alice);
    QJsonObject bob = users.at(1).toObject();
    bob.insert("public_key", QString::fromLatin1(TestKeys::pair(1).publicPem));
    bob.insert("private_key", QString::fromLatin1(TestKeys::pair(1).privatePem));
    users.replace(1, bob);
    organisation.insert("users", users);
    QJsonObject serverInfo = organisation.value("server_info").toObject();
    serverInfo.insert("iceServers", kAnnouncedIceServers);
    organisation.insert("server_info", serverInfo);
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

// The sizes a widget is given, in order.
class SizeLog : public QObject
{
public:
    QList<QSize> sizes;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            sizes << static_cast<QResizeEvent *>(event)->size();
        return false;
    }
};

// Where an object sits in its window: class and name (or place among its
// siblings of the same class) of it and each parent.
QString pathOf(QObject *object)
{
    QStringList parts;
    for (; object; object = object->parent()) {
        // QML types are numbered as an engine compiles them.
        static const QRegularExpression compiled(QStringLiteral("_QML(TYPE)?_\\d+$"));
        QString part = QString::fromLatin1(object->metaObject()->className()).remove(compiled);
        if (!object->objectName().isEmpty()) {
            part += QLatin1Char('#') + object->objectName();
        } else if (QObject *parent = object->parent()) {
            int place = 0;
            for (QObject *sibling : parent->children()) {
                if (sibling == object)
                    break;
                if (sibling->metaObject() == object->metaObject())
                    ++place;
            }
            part += QStringLiteral("[%1]").arg(place);
        }
        parts.prepend(part);
    }
    return parts.join(QLatin1Char('/'));
}

// The pixel size of every text the window shows, widgets and the items of
// its QML pages, by where it sits.
QMap<QString, int> textSizes(QWidget *window)
{
    QMap<QString, int> sizes;
    const auto itemsOf = [&sizes](QQuickItem *root, const QString &page) {
        QList<QQuickItem *> items {root};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeFirst();
            if (!item || !item->isVisible())
                continue;
            items += item->childItems();
            const QVariant font = item->property("font");
            if (font.canConvert<QFont>() && !item->property("text").toString().isEmpty())
                sizes.insert(page + QLatin1Char('>') + pathOf(item),
                             QFontInfo(font.value<QFont>()).pixelSize());
        }
    };
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        sizes.insert(pathOf(widget), QFontInfo(widget->font()).pixelSize());
        if (auto *page = qobject_cast<QQuickWidget *>(widget))
            itemsOf(page->rootObject(), pathOf(widget));
    }
    return sizes;
}

// The heights of what the window lays out from its texts, by where it sits:
// the first row of each list and the least height each widget on show asks
// for. Not of a widget around one not on show: Qt asks a page not on show
// for its size again only when it shows.
QMap<QString, int> laidOutHeights(QWidget *window)
{
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    QSet<QWidget *> aroundHidden;
    for (QWidget *widget : widgets) {
        for (QWidget *outer = widget->isHidden() ? widget->parentWidget() : nullptr; outer;
             outer = outer->parentWidget())
            aroundHidden.insert(outer);
    }
    QMap<QString, int> heights;
    for (QWidget *widget : widgets) {
        // A moving picture is as high as the frame it shows.
        auto *label = qobject_cast<QLabel *>(widget);
        if (!widget->isVisible() || (label && label->movie()))
            continue;
        if (!aroundHidden.contains(widget))
            heights.insert(pathOf(widget) + QStringLiteral(" least height"),
                           widget->minimumSizeHint().height());
        auto *view = qobject_cast<QAbstractItemView *>(widget);
        if (view && view->model() && view->model()->rowCount(view->rootIndex()) > 0)
            heights.insert(pathOf(widget) + QStringLiteral(" row"),
                           view->visualRect(view->model()->index(0, 0, view->rootIndex())).height());
    }
    return heights;
}

// What differs between two sets of sizes by more than a pixel once the first
// is multiplied by ratio, of those in both; compared counts those.
QStringList sizeDifferences(const QMap<QString, int> &from, const QMap<QString, int> &to, qreal ratio,
                            int *compared)
{
    QStringList wrong;
    *compared = 0;
    for (auto it = from.constBegin(); it != from.constEnd(); ++it) {
        const auto found = to.constFind(it.key());
        if (found == to.constEnd())
            continue;
        ++*compared;
        if (qAbs(*found - qRound(it.value() * ratio)) > 1)
            wrong << QStringLiteral("%1: %2 px, then %3 px").arg(it.key()).arg(it.value()).arg(*found);
    }
    return wrong;
}

} // namespace

// The main window against the local server: start-up, sign-in, locking and
// unlocking, reconnection, critical errors, logout and the call set-up.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    SyntheticAudioBackend m_devices;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_folder;

    // A new window; with a server, that server is in the list and was the
    // last one connected, so the window connects to it at once.
    MainWindow *openWindow(bool withServer)
    {
        if (withServer) {
            settings()->addServer(m_server->address());
            settings()->setLastConnectedServer(QStringLiteral("wss://") + m_server->address());
        }
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        return m_window.get();
    }

    bool waitForPage(QWidget *page)
    {
        return QTest::qWaitFor([&] { return m_window->currentPage() == page; }, kWait);
    }

    Wnd_PinCode *pinPage() const { return qobject_cast<Wnd_PinCode *>(m_window->currentPage()); }

    // Types the password into the lock page's field and presses Return, as a person does.
    static bool typeOnLockPage(Wnd_PinCode *pin, const QString &password)
    {
        QQuickItem *loader = pin->rootObject()->findChild<QQuickItem *>(QStringLiteral("passwordLoader"));
        if (!loader || !QTest::qWaitFor([&] { return loader->property("item").value<QQuickItem *>(); }))
            return false;
        pin->setFocus(Qt::OtherFocusReason);
        loader->property("item").value<QQuickItem *>()->forceActiveFocus();
        QTest::keyClicks(pin, password);
        QTest::keyClick(pin, Qt::Key_Return);
        return true;
    }

    // Opens a window on the server and signs in as alice.
    bool signIn()
    {
        if (!m_window)
            openWindow(true);
        if (!waitForPage(m_window->authPage()))
            return false;
        Q_EMIT m_window->authPage()->loginData(kLogin, kPassword);
        const bool signedIn = QTest::qWaitFor(
            [&] {
                return m_window->sessionState() == MainWindow::SessionStarted && m_window->workspace()
                    && m_window->currentPage() == m_window->workspace();
            },
            kWait);
        return signedIn && dismissPasswordNotice();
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

    QString sessionId() const
    {
        const QStringList sessions = m_server->connectedSessions();
        return sessions.isEmpty() ? QString() : sessions.first();
    }

    static bool showsText(QWidget *page, const QString &text)
    {
        const QList<QLabel *> labels = page->findChildren<QLabel *>();
        return std::any_of(labels.begin(), labels.end(),
                           [&](QLabel *label) { return label->text() == text; });
    }

    // The text sizes of every section and Settings page, with a conversation
    // open in Chats, of a new window signed in as alice.
    QMap<QString, int> textSizesOfEverySection()
    {
        QMap<QString, int> sizes;
        if (!signIn()) {
            QTest::qFail("not signed in", __FILE__, __LINE__);
            return sizes;
        }
        m_window->resize(1280, 800);
        walkEverySection([&](const QString &place) {
            const QMap<QString, int> here = textSizes(m_window.get());
            for (auto it = here.constBegin(); it != here.constEnd(); ++it)
                sizes.insert(place + it.key(), it.value());
        });
        return sizes;
    }

    // Shows every section and Settings page of the signed-in window, with a
    // conversation open in Chats, and calls look on each ("section.page:").
    void walkEverySection(const std::function<void(const QString &place)> &look)
    {
        AppSectionController *controller = m_window->workspace()->controller();
        ChatSection *chats = m_window->workspace()->chatsSection();
        for (int section = 0; section < controller->infos().count(); ++section) {
            controller->setCurrent(controller->infos().at(section)->id());
            SettingsSection *settingsSection = m_window->workspace()->settingsSection();
            QStackedWidget *settingsPages = settingsSection->pages();
            const bool isSettings = settingsPages->isVisible();
            if (isSettings) {
                // Settings builds a page when it is first asked for.
                settingsSection->securityPage();
                settingsSection->languagePage();
                settingsSection->callsPage();
            }
            if (controller->current() == chats->id()) {
                QListView *rows = nullptr;
                for (auto *list : m_window->workspace()->findChildren<ContactListWidgetV2 *>()) {
                    if (list->isVisible())
                        rows = list->listView();
                }
                for (int row = 0; rows && row < rows->model()->rowCount(); ++row) {
                    const QModelIndex index = rows->model()->index(row, 0);
                    if (index.flags() & Qt::ItemIsSelectable) {
                        rows->setCurrentIndex(index);
                        QTest::keyClick(rows, Qt::Key_Return);
                        break;
                    }
                }
                // The conversation's pane shows once its keys are known.
                const bool opened = QTest::qWaitFor(
                    [&] {
                        const QList<QWidget *> all = m_window->workspace()->findChildren<QWidget *>();
                        return std::any_of(all.begin(), all.end(), [](QWidget *widget) {
                            const QByteArray name = widget->metaObject()->className();
                            return widget->isVisible()
                                && (name == "UserMessageWidget" || name == "ChatWidget");
                        });
                    },
                    kWait);
                if (!opened)
                    QTest::qFail("no conversation opened", __FILE__, __LINE__);
            }
            for (int page = 0; page < (isSettings ? settingsPages->count() : 1); ++page) {
                if (isSettings)
                    settingsPages->setCurrentIndex(page);
                QCoreApplication::processEvents();
                look(QStringLiteral("%1.%2:").arg(section).arg(page));
            }
        }
    }

    // A new window that connects to address at its start, shown until its first paint.
    bool showUntilFirstPaint(const QString &address)
    {
        settings()->addServer(address);
        settings()->setLastConnectedServer(QStringLiteral("wss://") + address);
        m_window = std::make_unique<MainWindow>();
        QSignalSpy painted(m_window.get(), &MainWindow::firstPainted);
        m_window->show();
        return painted.wait(60000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
        QCoreApplication::setApplicationName(SharedDefaults::kProductName);
        QVERIFY(m_folder.isValid());
        // "webRTC.config" is read from the current folder.
        QVERIFY(QDir::setCurrent(m_folder.path()));
        // No sound card here: the microphone is a synthetic device.
        AudioBackend::install(&m_devices);
        TestKeys::prepare(2);
        // The workspace's section bar is a QML page of the application's module.
        Quorvel::AppModule::registerQmlTypes();
        Quorvel::registerSectionQmlTypes();
        m_server = std::make_unique<TestServer>();
        QString error;
        QVERIFY2(m_server->loadOrganisation(fixture(), &error), qPrintable(error));
        QVERIFY2(m_server->listen(0, &error), qPrintable(error));
    }

    void init()
    {
        link()->stop();
        settings()->clear();
        m_server->clearScripts();
        QFile::remove(kIceFile);
    }

    void cleanup()
    {
        m_window.reset();
        link()->stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A first start (no size saved) shows the login page whole, an update's
    // banner above it, not in a window of the pages' least size with the page
    // scrolled; a saved size is kept as it was.
    void firstStartShowsTheLoginPageWhole()
    {
        QVERIFY(showUntilFirstPaint(m_server->address()));
        QVERIFY(waitForPage(m_window->authPage()));
        // The server may announce an update at once: its banner takes its row above the pages.
        auto *update = m_window->alerts()->findChild<UpdateAlertWidget *>();
        QVERIFY(update);
        Q_EMIT update->readyToUpdate();
        QVERIFY(update->isVisible());
        QTest::qWait(50);
        const QSize available = QGuiApplication::primaryScreen()->availableSize();
        QVERIFY2(m_window->width() <= available.width() && m_window->height() <= available.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(m_window->width()).arg(m_window->height())));
        for (const QScrollArea *area : m_window->findChildren<QScrollArea *>()) {
            const bool aroundOrIn
                = area->isAncestorOf(m_window->authPage()) || m_window->authPage()->isAncestorOf(area);
            if (area->isVisible() && aroundOrIn)
                QVERIFY2(!area->verticalScrollBar()->isVisible(),
                         qPrintable(QStringLiteral("%1 in %2x%3")
                                        .arg(area->objectName())
                                        .arg(m_window->width())
                                        .arg(m_window->height())));
        }
        m_window->resize(m_window->minimumSize() + QSize(10, 20));
        const QSize chosen = m_window->size();
        settings()->saveWidgetGeometry(m_window.get());
        m_window.reset();
        m_window = std::make_unique<MainWindow>();
        QCOMPARE(m_window->size(), chosen);
    }

    void startUp_data()
    {
        QTest::addColumn<QString>("lastServer");
        QTest::addColumn<bool>("inList");
        QTest::addColumn<bool>("connects");
        QTest::newRow("last server in the list") << QStringLiteral("wss://SERVER") << true << true;
        QTest::newRow("last server no longer listed") << QStringLiteral("wss://SERVER") << false << false;
        QTest::newRow("nothing stored") << QString() << false << false;
    }
    void startUp()
    {
        QFETCH(QString, lastServer);
        QFETCH(bool, inList);
        QFETCH(bool, connects);
        settings()->addServer(QStringLiteral("other.invalid"));
        if (inList)
            settings()->addServer(m_server->address());
        settings()->setLastConnectedServer(lastServer.replace(QStringLiteral("SERVER"), m_server->address()));

        QSignalSpy connected(link(), &WSClient::connected);
        m_window = std::make_unique<MainWindow>();
        QList<QWidget *> pages;
        connect(m_window->pageStack(), &QStackedWidget::currentChanged, this,
                [&] { pages.append(m_window->pageStack()->currentWidget()); });
        m_window->show();

        if (connects) {
            // A fresh session: the server announces "ok" and the login page follows.
            QVERIFY(waitForPage(m_window->authPage()));
            QCOMPARE(connected.count(), 1);
            QVERIFY(!pages.contains(m_window->serverSelector()));
        } else {
            QVERIFY(waitForPage(m_window->serverSelector()));
            QVERIFY(!connected.wait(500));
        }
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionNone));
    }

    // Guards against sign-in pages that opened as windows of their own beside
    // an empty main window (the kit's clickable widget starts as a dialog
    // window, and a page made in the stack stays one): under a window manager
    // the user saw two windows.
    void everyPageIsInsideTheWindow()
    {
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(waitForPage(m_window->serverSelector()));
        const QList<QWidget *> pages {m_window->serverSelector(),       m_window->authPage(),
                                      m_window->serverEditor(),         m_window->resetPasswordPage(),
                                      m_window->registrationCodePage(), m_window->registrationPage()};
        for (QWidget *page : pages) {
            QVERIFY2(!page->isWindow(), page->metaObject()->className());
            QCOMPARE(page->window(), m_window.get());
        }
        QWidgetList windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                windows << widget;
        }
        QCOMPARE(windows, QWidgetList {m_window.get()});
    }

    // The connection waits for the window's first picture, but a window that
    // is not drawn (e.g. on another desktop) connects all the same.
    void windowNotDrawnConnectsAnyway()
    {
        settings()->addServer(m_server->address());
        settings()->setLastConnectedServer(QStringLiteral("wss://") + m_server->address());
        QSignalSpy connected(link(), &WSClient::connected);
        m_window = std::make_unique<MainWindow>();
        QVERIFY(waitForPage(m_window->authPage()));
        QCOMPARE(connected.count(), 1);
        QVERIFY(!m_window->isVisible());
    }

    void signInLockAndUnlock()
    {
        QVERIFY(signIn());
        QPointer<DoubleWidget> workspace = m_window->workspace();
        QSignalSpy locked(m_window.get(), &MainWindow::sessionLocked);
        QSignalSpy started(m_window.get(), &MainWindow::sessionStarted);

        m_window->showMinimized();
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
        QCOMPARE(locked.count(), 1);
        QVERIFY(pinPage());
        QCOMPARE(m_window->workspace(), workspace.data());

        // A minimise while locked changes nothing.
        m_window->showNormal();
        m_window->showMinimized();
        QCOMPARE(locked.count(), 1);

        pinPage()->login(kPassword);
        QVERIFY(waitForPage(workspace));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));
        QCOMPARE(started.count(), 1);
        QVERIFY(workspace);
    }

    // Regression: Qt's pixmap cache kept every picture a session's buttons
    // drew after the buttons had gone (each sign-in made its icons anew and
    // added its own entries, about 90 KiB a session): after the sign-out
    // nothing but the test holds them.
    void sessionPicturesGoWithTheSession()
    {
        QVERIFY(signIn());
        QPointer<DoubleWidget> workspace = m_window->workspace();
        QList<QPixmap> drawn;
        for (QAbstractButton *button : workspace->findChildren<QAbstractButton *>()) {
            // As a paint of the button asks for it.
            const QPixmap pixmap = button->icon().pixmap(button->iconSize());
            if (!pixmap.isNull())
                drawn.append(pixmap);
        }
        QVERIFY(!drawn.isEmpty());

        link()->proceedLogout();
        QVERIFY(waitForPage(m_window->authPage()));
        QVERIFY(QTest::qWaitFor(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return workspace.isNull();
            },
            kWait));
        int kept = 0;
        for (const QPixmap &pixmap : drawn)
            kept += pixmap.isDetached() ? 0 : 1;
        QCOMPARE(kept, 0);
    }

    // Guards against a minimise that locks although the password request
    // after minimising is off (the user's or the organisation's choice).
    void minimiseWithoutPasswordRequestKeepsTheSession()
    {
        QVERIFY(signIn());
        settings()->setPasswordRequestOnMinimizing(false);
        QSignalSpy locked(m_window.get(), &MainWindow::sessionLocked);
        m_window->showMinimized();
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));
        QCOMPARE(locked.count(), 0);
        QVERIFY(!pinPage());

        // Auto-lock still locks.
        m_window->showNormal();
        m_window->makeCollapse();
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
        settings()->setPasswordRequestOnMinimizing(true);
    }

    // Guards against a lock lifted by a server message the user did not ask for.
    void unrelatedServerMessageKeepsTheLock()
    {
        QVERIFY(signIn());
        m_window->makeCollapse();
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
        QWidget *pin = pinPage();
        QVERIFY(pin);

        QSignalSpy listed(link(), &WSClient::contactListReceived);
        m_server->push(sessionId(), QJsonObject {{"command", "unreaded"}, {"info", QJsonObject()}});
        QVERIFY(listed.wait(kWait));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
        QCOMPARE(m_window->currentPage(), pin);
    }

    void wrongPasswordOnTheLockPage()
    {
        QVERIFY(signIn());
        m_window->showMinimized();
        Wnd_PinCode *pin = pinPage();
        QVERIFY(pin);
        QSignalSpy failed(pin, &Wnd_PinCode::authFailed);

        pin->login(QStringLiteral("not-the-password"));
        QVERIFY(failed.wait(kWait));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
        QCOMPARE(m_window->currentPage(), pin);

        pin->login(kPassword);
        QVERIFY(waitForPage(m_window->workspace()));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));
    }

    // A server that signs in whatever password it gets: the lock page checks
    // the password against the session's own first and sends nothing.
    void serverCannotLiftTheLockAlone()
    {
        QVERIFY(signIn());
        m_window->showMinimized();
        Wnd_PinCode *pin = pinPage();
        QVERIFY(pin);
        m_server->script(
            QStringLiteral("login"),
            CommandScript::replyWith(QJsonObject {{"status", "ok"}, {"id", 1}, {"admin", true}}));
        m_server->clearFrames();
        QSignalSpy failed(pin, &Wnd_PinCode::authFailed);

        pin->login(QStringLiteral("not-the-password"));
        QVERIFY(failed.wait(kWait));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
        QCOMPARE(m_window->currentPage(), pin);
        QVERIFY(m_server->framesOf(QStringLiteral("login")).isEmpty());
        QCOMPARE(QuorvelSettings::Parameters::getInstance()->getPasswordHash1(),
                 PeerCrypto::hash1(kPassword.toUtf8()));

        pin->login(kPassword);
        QVERIFY(waitForPage(m_window->workspace()));
        QCOMPARE(m_server->framesOf(QStringLiteral("login")).size(), 1);
    }

    void serverReportsKnownSessionLocked()
    {
        QVERIFY(signIn());
        // The next start finds the session still signed in on the server.
        m_window.reset();
        link()->stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        openWindow(false);
        QVERIFY(QTest::qWaitFor([&] { return pinPage() != nullptr; }, kWait));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
        QVERIFY(!m_window->workspace());
        // The server holds the session signed in: calls to it reach the window.
        QVERIFY(m_window->callObjects());

        pinPage()->login(kPassword);
        QVERIFY(QTest::qWaitFor([&] { return m_window->workspace() != nullptr; }, kWait));
        QVERIFY(waitForPage(m_window->workspace()));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));
    }

    // A restart into a newly installed version ends this run and hands its
    // open session to the next, which comes back signed in without the
    // password where the server still holds that session for that account
    // (it used to stop at the lock page).
    void restartComesBackSignedIn_data()
    {
        QTest::addColumn<QString>("handedOver");
        QTest::addColumn<QString>("page");
        QTest::newRow("the session of that account") << QStringLiteral("same") << QStringLiteral("workspace");
        QTest::newRow("another account's") << QStringLiteral("other account") << QStringLiteral("lock");
        QTest::newRow("for another server") << QStringLiteral("other server") << QStringLiteral("lock");
        QTest::newRow("a session the server forgot")
            << QStringLiteral("forgotten") << QStringLiteral("login");
        QTest::newRow("nothing handed over") << QString() << QStringLiteral("lock");
    }
    void restartComesBackSignedIn()
    {
        QFETCH(QString, handedOver);
        QFETCH(QString, page);
        QVERIFY(signIn());
        const QString session = sessionId();
        // As a session signed in with the password's stretch has it: the lock
        // page of the next run must check the password in that form too.
        QuorvelSettings::Parameters::getInstance()->setStretchLogin(QStringLiteral("alice"));
        {
            SessionHandOver open = m_window->sessionToHandOver();
            QVERIFY(open.isValid());
            SessionHandOver sent;
            if (handedOver == QLatin1String("same") || handedOver == QLatin1String("forgotten"))
                sent = std::move(open);
            else if (handedOver == QLatin1String("other account"))
                sent = SessionHandOver(open.server(), open.userId() + 1, open.passwordHash1());
            else if (handedOver == QLatin1String("other server"))
                sent = SessionHandOver(QStringLiteral("wss://other.invalid"), open.userId(),
                                       open.passwordHash1());
            if (sent.isValid())
                QVERIFY(sent.passOnExec());
        }
        // The run ends as a quit does (the link stopped, the window gone); the
        // next one starts with nothing of its secrets but what came through
        // the pipe.
        m_window.reset();
        link()->stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QuorvelSettings::Parameters::getInstance()->clearPasswordHash1();
        QuorvelSettings::Parameters::getInstance()->clearPrivateKey();
        QuorvelSettings::Parameters::getInstance()->setStretchLogin(QString());
        if (handedOver == QLatin1String("forgotten"))
            m_server->sessions().forget(session);
        m_server->clearFrames();

        SessionHandOver taken = SessionHandOver::takeFromEnvironment();
        QVERIFY(qgetenv(SessionHandOver::kVariable).isNull());
        m_window = std::make_unique<MainWindow>();
        m_window->resumeHandedOverSession(std::move(taken));
        m_window->show();

        if (page == QLatin1String("workspace")) {
            QVERIFY(QTest::qWaitFor([&] { return m_window->workspace() != nullptr; }, kWait));
            QVERIFY(waitForPage(m_window->workspace()));
            QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));
            // Resumed as a reconnection is: no login, no password.
            const QList<ReceivedFrame> logins = m_server->framesOf(QStringLiteral("login"));
            QCOMPARE(logins.size(), 1);
            QCOMPARE(logins.first().json, QJsonObject());
            QVERIFY(!QuorvelSettings::Parameters::getInstance()->getPrivateKey().isEmpty());
            QCOMPARE(QuorvelSettings::Parameters::getInstance()->getStretchLogin(), QStringLiteral("alice"));
        } else if (page == QLatin1String("lock")) {
            QVERIFY(QTest::qWaitFor([&] { return pinPage() != nullptr; }, kWait));
            QTest::qWait(300);
            QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
            QVERIFY(pinPage());
            QVERIFY(m_server->framesOf(QStringLiteral("login")).isEmpty());
            QVERIFY(QuorvelSettings::Parameters::getInstance()->getPasswordHash1().isEmpty());
        } else {
            QVERIFY(waitForPage(m_window->authPage()));
            QCOMPARE(m_window->sessionState(), int(MainWindow::SessionNone));
            QVERIFY(m_server->framesOf(QStringLiteral("login")).isEmpty());
        }
    }

    // A locked session comes back locked: nothing of it is handed over.
    void lockedSessionIsNotHandedOver()
    {
        QVERIFY(signIn());
        m_window->manualCollapse(false);
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
        QVERIFY(!m_window->sessionToHandOver().isValid());
    }

    // A package upgrade under the running window: it asks once it sees the
    // new version. Whoever answered "Позже" and starts the program again
    // (the start reaches this window) is asked again, and may restart then;
    // before an upgrade another start only shows the window.
    void anotherStartAfterAnUpgradeAsksAgain()
    {
        TestSupport::ScriptedPrompt prompts;
        bool upgraded = false;
        m_window = std::make_unique<MainWindow>();
        m_window->setInstallationCheck([&upgraded] { return upgraded; });
        QSignalSpy restart(m_window.get(), &MainWindow::restartIntoInstalledRequested);
        m_window->show();
        m_window->showForAnotherStart();
        QTest::qWait(200);
        QVERIFY(prompts.titles().isEmpty());

        const QString title = QStringLiteral("Установлена новая версия Quorvel");
        prompts.clickNext(QStringLiteral("Позже"));
        upgraded = true;
        QTRY_COMPARE(prompts.titles(), QStringList {title});
        // The answer comes on a later turn of the event loop.
        QTest::qWait(200);
        QCOMPARE(restart.count(), 0);

        prompts.clickNext(QStringLiteral("Перезапустить"));
        m_window->showForAnotherStart();
        QTRY_COMPARE(restart.count(), 1);
        QCOMPARE(prompts.titles(), (QStringList {title, title}));
    }

    void connectionLostAndRestored()
    {
        QVERIFY(signIn());
        QPointer<DoubleWidget> workspace = m_window->workspace();
        QSignalSpy started(m_window.get(), &MainWindow::sessionStarted);
        QSignalSpy errors(link(), &WSClient::connectionError);

        m_server->dropConnection(sessionId());
        QVERIFY(errors.wait(kWait));
        auto *banner = qobject_cast<ConnectionAlertWidget *>(m_window->alerts()->currentAlert());
        QVERIFY(banner);
        QVERIFY(!m_window->alerts()->isHidden());
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));
        QCOMPARE(m_window->currentPage(), workspace.data());

        m_server->clearFrames();
        banner->reconnectButtonClicked();
        QVERIFY(started.wait(kWait));
        QVERIFY(m_window->alerts()->isHidden());
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));
        QCOMPARE(m_window->workspace(), workspace.data());
        // The session signs in again by itself, without a password.
        const QList<ReceivedFrame> logins = m_server->framesOf(QStringLiteral("login"));
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins.first().json, QJsonObject());
    }

    void criticalErrorReturnsToServerChoice()
    {
        QVERIFY(signIn());
        QPointer<DoubleWidget> workspace = m_window->workspace();
        const int renewals = m_window->callsDirector()->keyRenewals();
        m_window->showMinimized();
        const QString text = QStringLiteral("Сервер отказал во входе");
        m_server->script(QStringLiteral("login"),
                         CommandScript::replyWith({{"status", "error"}, {"error", text}}, 1));

        pinPage()->login(kPassword);
        QVERIFY(waitForPage(m_window->serverSelector()));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionNone));
        QVERIFY(showsText(m_window->serverSelector(), text));
        QCOMPARE(settings()->lastConnectedServer(), QString());
        QCOMPARE(m_window->callsDirector()->keyRenewals(), renewals + 1);
        QTRY_VERIFY(!workspace);
        QVERIFY(QuorvelSettings::Parameters::getInstance()->getPrivateKey().isEmpty());
        QVERIFY(QuorvelSettings::Parameters::getInstance()->getPasswordHash1().isEmpty());
    }

    void logoutEndsTheSession()
    {
        QVERIFY(signIn());
        QPointer<DoubleWidget> workspace = m_window->workspace();
        m_window->showMinimized();
        QVERIFY(pinPage());

        Q_EMIT pinPage()->logout();
        QVERIFY(waitForPage(m_window->authPage()));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionNone));
        QTRY_VERIFY(!workspace);
        QuorvelSettings::Parameters *parameters = QuorvelSettings::Parameters::getInstance();
        QVERIFY(parameters->getPrivateKey().isEmpty());
        QVERIFY(parameters->getPasswordHash1().isEmpty());

        // A new sign-in builds a new workspace.
        Q_EMIT m_window->authPage()->loginData(kLogin, kPassword);
        QVERIFY(QTest::qWaitFor([&] { return m_window->workspace() != nullptr; }, kWait));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));
    }

    // Regression: Exit in Settings signed out at once, without a word, and
    // the sign-in page came back with the login field empty.
    void signOutFromSettingsAsksAndKeepsTheLogin_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Cancel keeps the session") << QStringLiteral("Отмена");
        QTest::newRow("closed question keeps the session") << QString();
        QTest::newRow("Выйти signs out") << QStringLiteral("Выйти");
    }
    void signOutFromSettingsAsksAndKeepsTheLogin()
    {
        QFETCH(QString, answer);
        TestSupport::ScriptedPrompt prompts;
        QVERIFY(signIn());
        QPointer<DoubleWidget> workspace = m_window->workspace();
        SettingsSection *section = workspace->settingsSection();
        workspace->controller()->setCurrent(section->id());
        auto *exit = section->accountPage()->findChild<QPushButton *>(QStringLiteral("exitBtn"));
        QVERIFY(exit);
        m_server->clearFrames();
        if (!answer.isEmpty())
            prompts.clickNext(answer);
        QTest::mouseClick(exit, Qt::LeftButton);
        QCOMPARE(prompts.titles(), QStringList {QStringLiteral("Выход")});
        if (answer != QStringLiteral("Выйти")) {
            QTest::qWait(200);
            QVERIFY(m_server->framesOf(QStringLiteral("logout")).isEmpty());
            QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));
            QCOMPARE(m_window->currentPage(), workspace.data());
            return;
        }
        QVERIFY(waitForPage(m_window->authPage()));
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionNone));
        auto *login = m_window->authPage()->findChild<QLineEdit *>(QStringLiteral("loginEdit"));
        QCOMPARE(login->text(), kLogin);
        auto *password = m_window->authPage()->findChild<QLineEdit *>(QStringLiteral("passwdEdit"));
        QVERIFY(password->text().isEmpty());
        // The password is what is left to type.
        QTRY_VERIFY(password->hasFocus());
        saveScreenshot(m_window.get(), QStringLiteral("signed-out"));
    }

    // Regression: a password typed on the lock page while the link to the
    // server was down (the window back from the tray after a sleep) went
    // nowhere, and the page turned its wait picture for ever.
    void lockPageWithoutALinkComesBack()
    {
        QVERIFY(signIn());
        m_window->showMinimized();
        Wnd_PinCode *pin = pinPage();
        QVERIFY(pin);
        QSignalSpy errors(link(), &WSClient::connectionError);
        m_server->dropConnection(sessionId());
        QVERIFY(errors.wait(kWait));
        m_window->showNormal();
        QSignalSpy unanswered(pin, &Wnd_PinCode::passwordUnanswered);
        QVERIFY(typeOnLockPage(pin, kPassword));
        QVERIFY(unanswered.wait(kWait));
        QCOMPARE(m_window->currentPage(), pin);
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
        QQuickItem *root = pin->rootObject();
        QTRY_COMPARE(root->property("state").toString(), QString());
        QVERIFY(
            !root->findChild<QQuickItem *>(QStringLiteral("loadingAnimation"))->property("turning").toBool());
        saveScreenshot(m_window.get(), QStringLiteral("lock-page-without-a-link"));
    }

    // The link lost while the password's answer is awaited gives the page back too.
    void lockPageLinkLostWhileWaitingComesBack()
    {
        QVERIFY(signIn());
        m_window->showMinimized();
        Wnd_PinCode *pin = pinPage();
        QVERIFY(pin);
        m_server->script(QStringLiteral("login"), CommandScript::ignore(1));
        m_window->showNormal();
        QSignalSpy unanswered(pin, &Wnd_PinCode::passwordUnanswered);
        QVERIFY(typeOnLockPage(pin, kPassword));
        QQuickItem *root = pin->rootObject();
        QTRY_COMPARE(root->property("state").toString(), QStringLiteral("loading"));
        m_server->dropConnection(sessionId());
        QVERIFY(unanswered.wait(kWait));
        QTRY_COMPARE(root->property("state").toString(), QString());
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
    }

    // Guards: a store of remembered contact keys that went missing or was
    // damaged meant "trust whatever comes" without a word. The user is
    // told at sign-in, once.
    // Before the contact keys' store is lost below (which holds every key
    // back until the user looks at it). Regression: the program's crypto service was made (by the settings)
    // before the window switched signing on, so the program wrote as a
    // client without signatures does. alice's text to bob carries her
    // signed block after the zero byte, under a key version she made.
    void textsGoOutSigned()
    {
        TestSupport::ScriptedPrompt prompts;
        QVERIFY(signIn());
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_1, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
        QWidget *search = QApplication::focusWidget();
        QVERIFY(search);
        QTest::keyClicks(search, QStringLiteral("bob"));
        auto *list = m_window->workspace()->findChild<ContactListWidgetV2 *>();
        QTRY_VERIFY(list->mode() == ContactListWidgetV2::Search && list->listView()->model()->rowCount() > 1);
        QTest::keyClick(search, Qt::Key_Return);
        UserMessageWidget *pane = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (auto *widget : m_window->workspace()->findChildren<UserMessageWidget *>())
                    if (widget->isVisible())
                        pane = widget;
                return pane != nullptr;
            },
            kWait));
        const QString text = QStringLiteral("Привет, Борис");
        pane->editor()->setFocus();
        pane->editor()->setPlainText(text);
        QTest::keyClick(pane->editor(), Qt::Key_Return);

        StoredMessage sent;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (const StoredMessage &message :
                              m_server->messages().dialogHistory(kAlice, kBob, 0, 10))
                             if (message.from == kAlice && message.type == QLatin1String("msg"))
                                 sent = message;
                         return sent.id > 0;
                     },
                     kWait),
                 qPrintable(prompts.titles().join(QLatin1Char(','))));
        const KeyVersion version = m_server->organisation().dialogKeys(kAlice, kBob).value(sent.keyVersion);
        const QByteArray key
            = PeerCrypto::unwrapKey(version.copies.value(kAlice), TestKeys::pair(0).privatePem);
        QVERIFY(!key.isEmpty());
        const QByteArray clear = PeerCrypto::decryptBlob(QByteArray::fromBase64(sent.text.toLatin1()), key);
        QByteArray visible;
        QByteArray afterZero;
        SignedBlock::split(clear, &visible, &afterZero);
        QCOMPARE(visible, text.toUtf8());
        const SignedBlock::Read block = SignedBlock::decode(afterZero);
        QCOMPARE(block.kind, SignedBlock::Read::Kind::Block);
        QCOMPARE(block.fields.sender, kAlice);
        QCOMPARE(block.fields.conversation, SignedBlock::dialogConversation(kAlice, kBob));
        QCOMPARE(block.fields.keyVersion, sent.keyVersion);
        QVERIFY(prompts.titles().isEmpty());
    }

    void lostContactKeysAreToldOnce_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("missing") << false;
        QTest::newRow("damaged") << true;
    }
    void lostContactKeysAreToldOnce()
    {
        QFETCH(bool, damaged);
        TestSupport::ScriptedPrompt prompts;
        QVERIFY(signIn());
        ContactKeys *keys = ZK_Crypt::getInstance()->contactKeys();
        const QString path = keys->path();
        // Written on the store's writer thread.
        QTRY_VERIFY(QFile::exists(path));
        m_window->showMinimized();
        QVERIFY(pinPage());
        Q_EMIT pinPage()->logout();
        QVERIFY(waitForPage(m_window->authPage()));
        QVERIFY(keys->path().isEmpty());
        if (damaged) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{\"format\": 1, \"contacts\": {");
        } else {
            QVERIFY(QFile::remove(path));
        }
        prompts.clearSeen();

        Q_EMIT m_window->authPage()->loginData(kLogin, kPassword);
        QVERIFY(QTest::qWaitFor([&] { return m_window->workspace() != nullptr; }, kWait));
        QTRY_COMPARE(prompts.titles(), QStringList {QStringLiteral("Сохранённые ключи контактов")});
        QVERIFY(prompts.seen().first().text.startsWith(
            damaged ? QStringLiteral("Сохранённые ключи контактов повреждены")
                    : QStringLiteral("Сохранённые ключи контактов не найдены")));

        // The next session finds the store it wrote: nothing to tell.
        link()->proceedLogout();
        QVERIFY(waitForPage(m_window->authPage()));
        Q_EMIT m_window->authPage()->loginData(kLogin, kPassword);
        QVERIFY(QTest::qWaitFor([&] { return m_window->workspace() != nullptr; }, kWait));
        QTest::qWait(100);
        QCOMPARE(prompts.titles().size(), 1);
    }

    // Regression: the window's minimum was smaller than its panes need (the
    // security page's buttons were squeezed away even at 1280x800, profile
    // texts cut at 800x600), and a window system that ignores the size hints
    // could make it 300x200. Regression: it could not be smaller than 677
    // px high, and on a 1024x600 screen (or 2048x1200 at 200 %) the editor,
    // the section bar and Save were off the screen: it fits what such a
    // screen leaves a window (a panel and a title bar taken). Regression:
    // with the desktop's text 1.5 times larger and the update banner on
    // show the window needed 583 px of height, and the Settings menu ran off
    // such a screen. Regression: below 1024 px or with larger text the
    // profile's form, the Calls page and the Security page's long captions
    // were wider than the Settings pane; with text twice as large the update
    // banner made the window 1205 px wide. Regression: with text twice as
    // large in the least window the profile's picture beside its form, the
    // Security page and the Calls page's folder row were wider than their view.
    // The sign-in pages where a password is chosen, with the desktop's text
    // twice as large in the least window, in both languages: nothing runs
    // past the window's edge and every field shows its whole placeholder.
    // Regression: the reset page's title ran past the right edge, and the
    // confirmation fields showed "Подтверждени…" and "Повторите пар…".
    void passwordPagesFitAtDoubleText_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("page");
        for (const bool english : {false, true}) {
            for (const char *page : {"reset", "registration"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(english ? "en" : "ru", page)))
                    << english << QString::fromLatin1(page);
        }
    }
    void passwordPagesFitAtDoubleText()
    {
        QFETCH(bool, english);
        QFETCH(QString, page);
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(QStringLiteral(":/translations/en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        const DesktopFonts fonts(2.0);
        fonts.setAtStart();
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        m_window->resize(m_window->minimumSize());
        QWidget *shown = nullptr;
        if (page == QLatin1String("reset")) {
            m_window->showResetPassword();
            m_window->resetPasswordPage()->onPasswordResetRequestResult(true);
            shown = m_window->resetPasswordPage();
        } else {
            m_window->showRegistration();
            shown = m_window->registrationPage();
        }
        QVERIFY(waitForPage(shown));
        QTRY_VERIFY2(widerThanTheirView(m_window.get()).isEmpty(),
                     qPrintable(widerThanTheirView(m_window.get()).join(", ")));
        QTRY_VERIFY2(squeezedWidgets(shown).isEmpty(), qPrintable(squeezedWidgets(shown).join(", ")));
        for (QLabel *label : shown->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(shown) || label->text().isEmpty())
                continue;
            const QRect drawn = label->contentsRect().translated(label->mapTo(m_window.get(), QPoint()));
            const int needs = label->wordWrap() ? 0 : label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(drawn.left() >= 0 && drawn.right() < m_window->width() && needs <= drawn.width(),
                     qPrintable(QStringLiteral("%1: %2 wide at %3..%4 in %5")
                                    .arg(label->objectName())
                                    .arg(needs)
                                    .arg(drawn.left())
                                    .arg(drawn.right())
                                    .arg(m_window->width())));
        }
        for (QLineEdit *edit : shown->findChildren<QLineEdit *>()) {
            if (!edit->isVisibleTo(shown) || edit->placeholderText().isEmpty())
                continue;
            const int needs = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
            QVERIFY2(needs <= edit->contentsRect().width() - 4,
                     qPrintable(QStringLiteral("%1: %2 in %3")
                                    .arg(edit->objectName())
                                    .arg(needs)
                                    .arg(edit->contentsRect().width())));
        }
        saveScreenshot(m_window.get(), QStringLiteral("double-text-%1-%2").arg(english ? "en" : "ru", page));
        m_window.reset();
        QCoreApplication::removeTranslator(&translator);
    }

    void panesFitTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("textScale");
        QTest::addColumn<bool>("updateBanner");
        QTest::newRow("the minimum size") << QSize() << 1.0 << false;
        QTest::newRow("a 1024x600 screen") << QSize(1024, 540) << 1.0 << false;
        QTest::newRow("1280x800") << QSize(1280, 800) << 1.0 << false;
        QTest::newRow("a 1024x600 screen, an update waiting") << QSize(1024, 540) << 1.0 << true;
        QTest::newRow("larger text, the minimum size") << QSize() << 1.5 << true;
        QTest::newRow("larger text, a 1024x600 screen") << QSize(1024, 540) << 1.5 << true;
        QTest::newRow("text twice as large, a 1024x600 screen") << QSize(1024, 540) << 2.0 << true;
        QTest::newRow("text twice as large, 800x450") << QSize(800, 450) << 2.0 << false;
        QTest::newRow("a window tiled at 800 px, its frame included") << QSize(760, 800) << 1.0 << false;
        // A 1600 by 1000 screen at 200 %: 800 by 500, a panel and a title bar taken.
        QTest::newRow("1600x1000 at 200 %, an update waiting") << QSize(800, 440) << 1.0 << true;
    }
    void panesFitTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, textScale);
        QFETCH(bool, updateBanner);
        // As the desktop sets it at start (see textFollowsTheDesktopFont).
        const DesktopFonts fonts(textScale);
        fonts.setAtStart();
        QVERIFY(signIn());
        if (updateBanner) {
            auto *update = m_window->alerts()->findChild<UpdateAlertWidget *>();
            QVERIFY(update);
            Q_EMIT update->readyToUpdate();
            QVERIFY(update->isVisible());
        }
        // Regression: the window could not be made narrower than 801 px, so
        // it could not be tiled at 800 px beside another, its frame included.
        // The pages need no more than that at the desktop's own text size;
        // with larger text no more than a 1024x600 screen leaves.
        const QSize most = textScale == 1.0 && !updateBanner ? QSize(760, 400) : QSize(1024, 540);
        QVERIFY2(
            m_window->minimumWidth() >= 640 && m_window->minimumHeight() >= 360
                && m_window->minimumWidth() <= most.width() && m_window->minimumHeight() <= most.height(),
            qPrintable(QStringLiteral("%1x%2").arg(m_window->minimumWidth()).arg(m_window->minimumHeight())));
        if (!size.isValid())
            size = m_window->minimumSize();
        QVERIFY(size.width() >= m_window->minimumWidth() && size.height() >= m_window->minimumHeight());
        m_window->resize(size);
        QTRY_COMPARE(m_window->size(), size);
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const QSize leastAtSignIn = m_window->minimumSize();
        AppSectionController *controller = m_window->workspace()->controller();
        for (int section = 0; section < controller->infos().count(); ++section) {
            controller->setCurrent(controller->infos().at(section)->id());
            SettingsSection *settingsSection = m_window->workspace()->settingsSection();
            QStackedWidget *settingsPages = settingsSection->pages();
            const bool isSettings = settingsPages->isVisible();
            if (isSettings) {
                // Settings builds a page when it is first asked for.
                settingsSection->securityPage();
                settingsSection->languagePage();
                settingsSection->callsPage();
            }
            for (int page = 0; page < (isSettings ? settingsPages->count() : 1); ++page) {
                if (isSettings)
                    settingsPages->setCurrentIndex(page);
                const QString name = QStringLiteral("window-%1-%2-section%3-page%4")
                                         .arg(tag)
                                         .arg(textScale)
                                         .arg(section)
                                         .arg(page);
                QTRY_VERIFY2(
                    squeezedWidgets(m_window.get()).isEmpty(),
                    qPrintable(name + QLatin1Char(' ') + squeezedWidgets(m_window.get()).join(", ")));
                // A scroll bar that comes or goes resizes the view a turn
                // before the content.
                QTRY_VERIFY2_WITH_TIMEOUT(
                    widerThanTheirView(m_window.get()).isEmpty(),
                    qPrintable(name + QLatin1Char(' ') + widerThanTheirView(m_window.get()).join(", ")),
                    5000);
                saveScreenshot(m_window.get(), name);
                // Pages built on a section's first visit fit the window as it was.
                QVERIFY2(m_window->minimumSize() == leastAtSignIn,
                         qPrintable(QStringLiteral("%1 needs %2x%3")
                                        .arg(name)
                                        .arg(m_window->minimumWidth())
                                        .arg(m_window->minimumHeight())));
            }
        }
    }

    // Regression: the pane beside a section's page goes no narrower than
    // 300 px, where its handle (or a window at its least width) leaves it; the
    // Files title needed more with larger text and was cut there. What each
    // section shows in that pane fits 300 px.
    void sidePaneDraggedNarrowestStillFits_data()
    {
        QTest::addColumn<qreal>("textScale");
        QTest::newRow("the desktop's text") << 1.0;
        QTest::newRow("larger text") << 1.5;
    }
    void sidePaneDraggedNarrowestStillFits()
    {
        QFETCH(qreal, textScale);
        const DesktopFonts fonts(textScale);
        fonts.setAtStart();
        QVERIFY(signIn());
        auto *splitter = m_window->workspace()->findChild<QSplitter *>();
        QVERIFY(splitter);
        QWidget *left = m_window->workspace()->findChild<QWidget *>(QStringLiteral("leftWidget"));
        QVERIFY(left);
        AppSectionController *controller = m_window->workspace()->controller();
        for (int section = 0; section < controller->infos().count(); ++section) {
            if (!controller->infos().at(section)->visible())
                continue;
            controller->setCurrent(controller->infos().at(section)->id());
            // As far to the left as the handle goes.
            splitter->setSizes({0, splitter->width()});
            QTRY_VERIFY2(squeezedWidgets(left).isEmpty(),
                         qPrintable(QStringLiteral("section %1: %2")
                                        .arg(section)
                                        .arg(squeezedWidgets(left).join(QStringLiteral(", ")))));
            QVERIFY2(left->width() >= 300, qPrintable(QString::number(left->width())));
            saveScreenshot(m_window.get(),
                           QStringLiteral("side-pane-narrowest-%1-section%2").arg(textScale).arg(section));
        }
    }

    // Guards against text sizes fixed in pixels: a user who set the desktop's
    // text 1.5 times larger gets every text of every section, widget or QML
    // item, 1.5 times larger too.
    void textFollowsTheDesktopFont()
    {
        const QMap<QString, int> drawn = textSizesOfEverySection();
        QVERIFY(!QTest::currentTestFailed());
        cleanup();
        init();
        // The scale is read at start: the pages' engine (and its style
        // singleton) of this run is made again, as in a new start.
        if (SharedQmlEngine::exists())
            delete SharedQmlEngine::engine();

        // As the desktop sets it: the application's font, and our scale taken
        // from it.
        constexpr qreal kLarger = 1.5;
        const DesktopFonts fonts(kLarger);
        QApplication::setFont(fonts.larger);
        QuorvelCommon::TextScale::setFactor(kLarger);
        const QMap<QString, int> scaled = textSizesOfEverySection();
        QVERIFY(!QTest::currentTestFailed());

        int compared = 0;
        const QStringList wrong = sizeDifferences(drawn, scaled, kLarger, &compared);
        const int quickTexts = int(std::count_if(drawn.keyBegin(), drawn.keyEnd(), [&](const QString &key) {
            return key.contains(QLatin1Char('>')) && scaled.contains(key);
        }));
        QStringList unmatched;
        for (auto it = drawn.constBegin(); it != drawn.constEnd() && unmatched.size() < 8; ++it) {
            if (!scaled.contains(it.key()))
                unmatched << it.key();
        }
        QVERIFY2(compared >= 100 && quickTexts >= 5,
                 qPrintable(QStringLiteral("%1 of %2 compared, %3 of QML pages; not found again: %4")
                                .arg(compared)
                                .arg(drawn.size())
                                .arg(quickTexts)
                                .arg(unmatched.join(QStringLiteral("; ")))));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // Regression: a font changed on the desktop while the client ran counted
    // only from the next start; the open pages kept the sizes of the old one.
    // The open window follows the desktop's font as a platform theme sets it
    // (a new application font): 1.5 times larger, every section and Settings
    // page is as in a window started at that size (texts, list rows, the
    // room widgets ask for) and nothing is squeezed; back again, as before.
    void textFollowsADesktopFontChange()
    {
        QuorvelCommon::followDesktopFont();
        constexpr qreal kLarger = 1.5;
        const DesktopFonts fonts(kLarger);
        const QFont &desktop = fonts.desktop;
        const QFont &larger = fonts.larger;
        QStringList squeezed;
        const auto record = [&](const QString &phase, QMap<QString, int> *sizes,
                                QMap<QString, int> *heights) {
            walkEverySection([&](const QString &place) {
                saveScreenshot(m_window.get(), QStringLiteral("font-%1-%2").arg(phase, place.chopped(1)));
                const QMap<QString, int> texts = textSizes(m_window.get());
                for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
                    sizes->insert(place + it.key(), it.value());
                const QMap<QString, int> laidOut = laidOutHeights(m_window.get());
                for (auto it = laidOut.constBegin(); it != laidOut.constEnd(); ++it)
                    heights->insert(place + it.key(), it.value());
                for (const QString &widget : squeezedWidgets(m_window.get()))
                    squeezed << place + widget;
            });
        };
        // Pages are built on a section's first visit, and the room a pane
        // asks for grows with them: each window is walked once before.
        const auto buildEveryPage = [this] { walkEverySection([](const QString &) {}); };
        QVERIFY(signIn());
        m_window->resize(1280, 800);
        buildEveryPage();
        QMap<QString, int> before, beforeHeights;
        record(QStringLiteral("1.0"), &before, &beforeHeights);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed.join(QLatin1Char('\n'))));

        QApplication::setFont(larger);
        QCOMPARE(QuorvelCommon::TextScale::factor(), kLarger);
        QMap<QString, int> changed, changedHeights;
        record(QStringLiteral("1.5-changed"), &changed, &changedHeights);
        QVERIFY(!QTest::currentTestFailed());
        const QStringList squeezedWhenLarger = squeezed;
        squeezed.clear();

        QApplication::setFont(desktop);
        QCOMPARE(QuorvelCommon::TextScale::factor(), 1.0);
        QMap<QString, int> after, afterHeights;
        record(QStringLiteral("1.0-back"), &after, &afterHeights);
        QVERIFY(!QTest::currentTestFailed());
        const QStringList squeezedAfter = squeezed;
        squeezed.clear();

        // A new start with the larger font, as textFollowsTheDesktopFont
        // checks it against the drawn sizes.
        cleanup();
        init();
        if (SharedQmlEngine::exists())
            delete SharedQmlEngine::engine();
        QApplication::setFont(larger);
        QVERIFY(signIn());
        m_window->resize(1280, 800);
        buildEveryPage();
        QMap<QString, int> started, startedHeights;
        record(QStringLiteral("1.5-started"), &started, &startedHeights);
        QVERIFY(!QTest::currentTestFailed());

        const auto report = [](const QStringList &lines) {
            for (const QString &line : lines)
                qWarning().noquote() << line;
            return lines.isEmpty();
        };
        int compared = 0;
        QStringList wrong = sizeDifferences(before, changed, kLarger, &compared);
        const int quickTexts = int(std::count_if(before.keyBegin(), before.keyEnd(), [&](const QString &key) {
            return key.contains(QLatin1Char('>')) && changed.contains(key);
        }));
        QVERIFY2(compared >= 100 && quickTexts >= 5,
                 qPrintable(QStringLiteral("%1 compared, %2 of QML pages").arg(compared).arg(quickTexts)));
        QVERIFY2(report(wrong), "texts not 1.5 times larger (above)");
        wrong = sizeDifferences(started, changed, 1, &compared)
            + sizeDifferences(startedHeights, changedHeights, 1, &compared);
        QVERIFY2(report(wrong), "not as in a window started larger (above)");
        QVERIFY2(report(squeezedWhenLarger), "squeezed when larger (above)");
        wrong = sizeDifferences(before, after, 1, &compared)
            + sizeDifferences(beforeHeights, afterHeights, 1, &compared);
        QVERIFY2(report(wrong), "not back as before (above)");
        QVERIFY2(report(squeezedAfter), "squeezed when back (above)");
    }

    void windowSystemCannotShrinkTheWindow()
    {
        QVERIFY(signIn());
        const QSize least = m_window->minimumSize();
        SizeLog given;
        m_window->installEventFilter(&given);
        // What a window system that ignores the size hints does.
        m_window->windowHandle()->resize(300, 200);
        QTRY_VERIFY(given.sizes.contains(QSize(300, 200)));
        QTRY_COMPARE(m_window->size(), least);
    }

    void windowActions_data()
    {
        QTest::addColumn<bool>("inSession");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("closeAccepted");
        QTest::newRow("minimise without a session") << false << "minimise" << 0 << false;
        QTest::newRow("close without a session ends the program") << false << "close" << 0 << true;
        QTest::newRow("minimise in a session locks") << true << "minimise" << 2 << false;
        QTest::newRow("close in a session locks and keeps running") << true << "close" << 2 << false;
        QTest::newRow("inactivity in a session locks") << true << "inactivity" << 2 << false;
    }
    void windowActions()
    {
        QFETCH(bool, inSession);
        QFETCH(QString, action);
        QFETCH(int, state);
        QFETCH(bool, closeAccepted);
        if (inSession) {
            QVERIFY(signIn());
        } else {
            openWindow(false);
            QVERIFY(waitForPage(m_window->serverSelector()));
        }
        // The offscreen platform has no tray: hiding would lose the window.
        settings()->setCollapseType(QuorvelSettings::Settings::Hide);

        bool accepted = false;
        if (action == QLatin1String("minimise"))
            m_window->showMinimized();
        else if (action == QLatin1String("close"))
            accepted = m_window->close();
        else
            m_window->makeCollapse();

        QCOMPARE(accepted, closeAccepted);
        QCOMPARE(m_window->sessionState(), state);
        if (action == QLatin1String("close"))
            QCOMPARE(QGuiApplication::quitOnLastWindowClosed(), !inSession);
        if (state == MainWindow::SessionLocked) {
            QVERIFY(pinPage());
            QVERIFY(m_window->isVisible());
            QVERIFY(m_window->isMinimized());
        }
    }

    // Regression: after a sleep the window hid in the tray even with
    // auto-collapse off, a question left open became the last window on
    // screen, and answering it ended the program. The sleep comes through the
    // inactivity monitor's clock; the event loop is the application's own,
    // so that Qt's rule for the last window closed acts as in the program.
    void sleepWithAQuestionOpen_data()
    {
        QTest::addColumn<bool>("autoCollapse");
        QTest::newRow("auto-collapse on: locked in the tray") << true;
        QTest::newRow("auto-collapse off: nothing changes") << false;
    }
    void sleepWithAQuestionOpen()
    {
        QFETCH(bool, autoCollapse);
        // A new process starts with Qt's own rule: quit with the last window.
        QGuiApplication::setQuitOnLastWindowClosed(true);
        QVERIFY(signIn());
        // Sized by the window system (or -qwindowgeometry), not by the program.
        m_window->windowHandle()->resize(m_window->minimumSize() + QSize(150, 200));
        QTRY_COMPARE(m_window->size(), m_window->minimumSize() + QSize(150, 200));
        const QSize size = m_window->size();
        m_window->tray()->setCapabilities({true, false});
        settings()->setAutoCollapse(autoCollapse);
        settings()->setCollapseTimeout(300);
        settings()->setCollapseType(QuorvelSettings::Settings::Hide);
        // What the application builds when a session starts.
        FakeInactivityEnvironment clock;
        InactivityMonitor monitor(settings(), &clock);
        connect(&monitor, &InactivityMonitor::triggered, m_window.get(), &MainWindow::makeCollapse);
        int answer = -2;
        UserPrompt::question(
            m_window->workspace(), QMessageBox::Question, QStringLiteral("Открыть файл"),
            QStringLiteral("Открыть файл сейчас?"),
            {{QStringLiteral("Нет"), QMessageBox::NoRole}, {QStringLiteral("Да"), QMessageBox::NoRole}}, this,
            [&answer](int index) { answer = index; });
        QMessageBox *question = m_window->workspace()->findChild<QMessageBox *>();
        QVERIFY(question);
        QTRY_VERIFY(question->isVisible());

        QTimer::singleShot(0, this, [&] {
            clock.advance(10000);
            clock.moveWallClock(120000);
            clock.advance(1000);
            // The user comes back and answers "Нет".
            const QList<QAbstractButton *> buttons = question->buttons();
            for (QAbstractButton *button : buttons) {
                if (button->text() == QStringLiteral("Нет"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        constexpr int kStillRunning = 7;
        QTimer::singleShot(1000, this, [] { QCoreApplication::exit(kStillRunning); });
        QCOMPARE(QCoreApplication::exec(), kStillRunning);
        QCOMPARE(answer, 0);

        if (!autoCollapse) {
            QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));
            QVERIFY(m_window->isVisible());
            QCOMPARE(m_window->currentPage(), m_window->workspace());
            return;
        }
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
        QVERIFY(!m_window->isVisible());
        // The tray brings the window back, locked, as large as it was.
        Q_EMIT m_window->tray()->toggleApplication();
        QTRY_VERIFY(m_window->isVisible());
        QVERIFY(pinPage());
        QTRY_COMPARE(m_window->size(), size);
        pinPage()->login(kPassword);
        QVERIFY(waitForPage(m_window->workspace()));
    }

    // The tray's count is the section bar's, whatever changes it: the counts
    // at sign-in, a count the server updates, a message that arrives unseen,
    // a lock and an unlock.
    void trayCountsWhatTheSectionBarCounts()
    {
        QVERIFY(signIn());
        AppSectionInfo *chats = m_window->workspace()->chatsSection()->info();
        const auto same = [&] {
            const int tray = m_window->tray()->unreadCount();
            return chats->indicatorText() == (tray > 0 ? QString::number(tray) : QString());
        };
        QVERIFY(same());
        QSignalSpy changed(chats, &AppSectionInfo::indicatorTextChanged);
        m_server->push(
            sessionId(),
            QJsonObject {{"command", "unread_updated"}, {"type", "user"}, {"id", 2}, {"count", 5}});
        QVERIFY(changed.wait(kWait));
        QVERIFY(same());
        const int afterUpdate = m_window->tray()->unreadCount();
        m_window->makeCollapse();
        m_server->push(
            sessionId(),
            QJsonObject {{"command", "unread_updated"}, {"type", "user"}, {"id", 2}, {"count", 7}});
        QTRY_COMPARE(m_window->tray()->unreadCount(), afterUpdate + 2);
        QVERIFY(same());
        m_window->showNormal();
        pinPage()->login(kPassword);
        QVERIFY(waitForPage(m_window->workspace()));
        QTRY_VERIFY(same());
        QCOMPARE(m_window->tray()->unreadCount(), afterUpdate + 2);
    }

    // Regression: after Ctrl+F in Contacts, the first Down selected nothing:
    // with a name typed, it stopped on the results' section title.
    void findThenDownSelectsTheFirstContact_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("the contacts") << QString();
        QTest::newRow("a name typed") << QStringLiteral("bob");
    }
    void findThenDownSelectsTheFirstContact()
    {
        QFETCH(QString, typed);
        QVERIFY(signIn());
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_1, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
        QWidget *search = QApplication::focusWidget();
        QVERIFY(search);
        auto *list = m_window->workspace()->findChild<ContactListWidgetV2 *>();
        QVERIFY(list);
        QCOMPARE(list->mode(), ContactListWidgetV2::Contacts);
        QVERIFY2(list->isAncestorOf(search), search->metaObject()->className());
        QListView *rows = list->listView();
        if (!typed.isEmpty()) {
            QTest::keyClicks(search, typed);
            QTRY_VERIFY(list->mode() == ContactListWidgetV2::Search && rows->model()->rowCount() > 1);
        }
        QTest::keyClick(search, Qt::Key_Down);
        QVERIFY(rows->hasFocus());
        const QModelIndex current = rows->currentIndex();
        QVERIFY(current.isValid());
        QVERIFY(rows->selectionModel()->isSelected(current));
        // The first row that can be chosen: a contact, not a title.
        QCOMPARE(current.data(ContactListWidgetV2::TypeRole).toInt(), int(ContactListWidgetV2::UserItem));
        for (int row = 0; row < current.row(); ++row) {
            const QModelIndex before = rows->model()->index(row, 0);
            QVERIFY(!(before.flags() & Qt::ItemIsSelectable)
                    || before.data(ContactListWidgetV2::TypeRole).toInt() == ContactListWidgetV2::HeaderItem);
        }
    }

    // Regression: Enter in the search field did nothing; it opens the first
    // result, as its click does.
    void enterInTheSearchOpensTheFirstResult()
    {
        QVERIFY(signIn());
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_1, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
        QWidget *search = QApplication::focusWidget();
        auto *list = m_window->workspace()->findChild<ContactListWidgetV2 *>();
        QVERIFY(search && list && list->isAncestorOf(search));
        QTest::keyClicks(search, QStringLiteral("bob"));
        QTRY_VERIFY(list->mode() == ContactListWidgetV2::Search && list->listView()->model()->rowCount() > 1);
        QTest::keyClick(search, Qt::Key_Return);
        const bool opened = QTest::qWaitFor(
            [&] {
                const QList<QWidget *> all = m_window->workspace()->findChildren<QWidget *>();
                return std::any_of(all.begin(), all.end(), [](QWidget *widget) {
                    return widget->isVisible()
                        && QByteArray(widget->metaObject()->className()) == "UserMessageWidget";
                });
            },
            kWait);
        QVERIFY(opened);
    }

    // The keyboard comes back where it was before the lock, not to the
    // list's search, where keys typed on after the password filtered the
    // list away: also when the lock came while another program had the
    // keyboard (locked for inactivity while the user was elsewhere).
    // On the way from the login page to the workspace the keyboard goes
    // only to what stays: a screen reader told of focus on the loading page
    // or its Disconnect button (in front while the server answers, then
    // destroyed) found them gone, and the login page passed the keyboard to
    // the update banner's button as it hid. A refused password brings the
    // keyboard back to the login page.
    void signInFocusesOnlyWhatStays_data()
    {
        QTest::addColumn<bool>("wrongFirst");
        QTest::addColumn<bool>("serverFirst");
        QTest::newRow("the right password") << false << false;
        QTest::newRow("a wrong password first") << true << false;
        QTest::newRow("the server chosen again first") << false << true;
    }
    void signInFocusesOnlyWhatStays()
    {
        QFETCH(bool, wrongFirst);
        QFETCH(bool, serverFirst);
        openWindow(true);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        Wnd_Auth *auth = m_window->authPage();
        QVERIFY(waitForPage(auth));
        QTRY_VERIFY(auth->isAncestorOf(QApplication::focusWidget()));
        // A banner with a button beside the pages, as when an update waits.
        auto *update = m_window->alerts()->findChild<UpdateAlertWidget *>();
        QVERIFY(update);
        Q_EMIT update->readyToUpdate();
        QVERIFY(update->isVisible());
        QList<QPointer<QWidget>> focused;
        QStringList names;
        QObject recording;
        connect(qApp, &QApplication::focusChanged, &recording, [&](QWidget *, QWidget *now) {
            if (!now)
                return;
            focused << now;
            names << QString::fromLatin1(now->metaObject()->className()) + QLatin1Char('#')
                    + now->objectName();
        });
        ServerSelector *servers = m_window->serverSelector();
        if (serverFirst) {
            Q_EMIT auth->changeServerButtonClicked();
            QVERIFY(waitForPage(servers));
            QTRY_VERIFY(servers->isAncestorOf(QApplication::focusWidget()));
            Q_EMIT servers->connectToServer(m_server->address());
            QVERIFY(m_window->currentPage() != servers);
            QVERIFY(waitForPage(auth));
            QTRY_VERIFY(auth->isAncestorOf(QApplication::focusWidget()));
        }
        if (wrongFirst) {
            Q_EMIT auth->loginData(kLogin, QStringLiteral("not-") + kPassword);
            QVERIFY(m_window->currentPage() != auth);
            QVERIFY(waitForPage(auth));
            QTRY_VERIFY(auth->isAncestorOf(QApplication::focusWidget()));
        }
        Q_EMIT auth->loginData(kLogin, kPassword);
        QVERIFY(QTest::qWaitFor(
            [&] { return m_window->workspace() && m_window->currentPage() == m_window->workspace(); },
            kWait));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY2(m_window->workspace()->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(names.join(", ")));
        for (int i = 0; i < focused.size(); ++i) {
            QVERIFY2(focused.at(i),
                     qPrintable(QStringLiteral("%1 had focus and is gone (focus went to: %2)")
                                    .arg(names.at(i), names.join(QStringLiteral(", ")))));
            // Leaving the login page for the server choice still passes the
            // keyboard through the banner's button (it stays: no screen
            // reader finds it gone); signing in does not.
            if (serverFirst)
                continue;
            QVERIFY2(auth->isAncestorOf(focused.at(i)) || m_window->workspace()->isAncestorOf(focused.at(i)),
                     qPrintable(QStringLiteral("%1 had focus on the way (focus went to: %2)")
                                    .arg(names.at(i), names.join(QStringLiteral(", ")))));
        }
    }

    // The workspace made on signing in waits behind the page in front while
    // its sections are made on the next turn and its navigation bar a slice
    // per turn after them. What comes meanwhile (the answer again, a lock),
    // before the sections or between the bar's slices, leaves the workspace
    // as it is after any sign-in: whole, in front once the session is open,
    // with the keyboard in it.
    void signInWhileTheBarIsMade_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("beforeTheSections");
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("the sign-in answered again") << QStringLiteral("answer") << false;
        QTest::newRow("the window minimised, so locked") << QStringLiteral("lock") << false;
        QTest::newRow("nothing before the sections") << QString() << true;
        QTest::newRow("the sign-in answered again before the sections") << QStringLiteral("answer") << true;
        QTest::newRow("the window minimised before the sections") << QStringLiteral("lock") << true;
    }
    void signInWhileTheBarIsMade()
    {
        QFETCH(QString, between);
        QFETCH(bool, beforeTheSections);
        openWindow(true);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QVERIFY(waitForPage(m_window->authPage()));
        bool answered = false;
        bool sectionsToCome = false;
        bool sawTheBarHalfMade = false;
        bool loadingPageInFront = false;
        QObject hook;
        // After the window's own handling of the same answer.
        connect(link(), &WSClient::contactListReceived, &hook, [&] {
            DoubleWidget *workspace = m_window->workspace();
            if (!workspace || answered)
                return;
            answered = true;
            // Nothing here may ask for a section or the bar before acting
            // between the parts: that would build them.
            sectionsToCome = workspace->isBuilding() && workspace->controller()->infos().count() == 0;
            loadingPageInFront = qobject_cast<Wnd_Loading *>(m_window->currentPage()) != nullptr;
            if (!beforeTheSections) {
                // The sections now, the bar's objects still a slice at a time.
                sawTheBarHalfMade = workspace->panel()->isBuilding() && !workspace->panel()->rootObject()
                    && m_window->currentPage() != workspace;
            }
            if (between == QLatin1String("answer"))
                m_window->showDoubleWidget();
            else if (between == QLatin1String("lock"))
                m_window->showMinimized();
        });
        Q_EMIT m_window->authPage()->loginData(kLogin, kPassword);
        QVERIFY(QTest::qWaitFor([&] { return m_window->workspace() != nullptr; }, kWait));
        QVERIFY(answered);
        QVERIFY(sectionsToCome);
        QCOMPARE(sawTheBarHalfMade, !beforeTheSections);
        QVERIFY(loadingPageInFront);
        QPointer<DoubleWidget> workspace = m_window->workspace();
        AppSectionPanel *panel = workspace->panel();

        if (between == QLatin1String("lock")) {
            QTRY_VERIFY(!panel->isBuilding());
            QCoreApplication::processEvents();
            QCOMPARE(m_window->sessionState(), int(MainWindow::SessionLocked));
            QVERIFY(pinPage());
            QVERIFY(!workspace->isVisible());
            m_window->showNormal();
            pinPage()->login(kPassword);
        }
        QVERIFY(waitForPage(workspace));
        QCOMPARE(m_window->workspace(), workspace.data());
        QCOMPARE(m_window->sessionState(), int(MainWindow::SessionStarted));
        QVERIFY(!panel->isBuilding());
        // The bar whole: an entry per visible section, the current one Chats.
        QQuickItem *root = panel->rootObject();
        QVERIFY(root);
        int entries = 0;
        QString currentTitle;
        QList<QQuickItem *> items {root};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeFirst();
            items << item->childItems();
            if (item->objectName() == QLatin1String("sectionEntry") && item->isVisible())
                ++entries;
            if (item->objectName() == QLatin1String("sectionTitle") && item->isVisible())
                currentTitle = item->property("text").toString();
        }
        AppSectionController *controller = workspace->controller();
        QCOMPARE(entries, controller->visibleCount());
        QCOMPARE(controller->current(), workspace->chatsSection()->id());
        QCOMPARE(currentTitle, workspace->chatsSection()->info()->title());
        QCOMPARE(workspace->findChild<QWidget *>(QStringLiteral("leftWidget"))->accessibleName(),
                 currentTitle);
        QTRY_VERIFY(workspace->isAncestorOf(QApplication::focusWidget()));
        // One workspace, made once.
        QCOMPARE(m_window->pageStack()->findChildren<DoubleWidget *>().size(), 1);
    }

    void unlockReturnsTheKeyboard_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("the window active") << false;
        QTest::newRow("another window active") << true;
    }
    void unlockReturnsTheKeyboard()
    {
        QFETCH(bool, elsewhere);
        QVERIFY(signIn());
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *list = m_window->workspace()->findChild<ContactListWidgetV2 *>();
        QVERIFY(list);
        QListView *rows = list->listView();
        rows->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(rows->hasFocus());
        QWidget other;
        if (elsewhere) {
            other.resize(300, 200);
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        }

        m_window->makeCollapse();
        QVERIFY(pinPage());
        m_window->showNormal();
        m_window->activateWindow();
        pinPage()->login(kPassword);
        QVERIFY(waitForPage(m_window->workspace()));
        QTRY_VERIFY(m_window->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(rows));
    }

    void iceServerList_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject local {{"iceServers", QJsonArray {QJsonObject {{"urls", "stun:local.invalid"}}}}};
        const QJsonObject fromServer {
            {"iceServers", QJsonArray {QJsonObject {{"urls", "stun:server.invalid"}}}}};
        QTest::newRow("no file: the server's list") << QByteArray() << fromServer;
        QTest::newRow("file: its list for the whole run") << QJsonDocument(local).toJson() << local;
        // A file without a JSON object is ignored (one warning): the server's list.
        QTest::newRow("empty file") << QByteArray("") << fromServer;
        QTest::newRow("malformed file") << QByteArray("{\"iceServers\": [") << fromServer;
        QTest::newRow("not an object") << QByteArray("[1, 2]") << fromServer;
    }
    void iceServerList()
    {
        QFETCH(QByteArray, file);
        QFETCH(QJsonObject, expected);
        if (!file.isNull()) {
            QFile config(kIceFile);
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write(file);
        }
        QSignalSpy iceLists(link(), &WSClient::setIceServers);
        const QJsonObject announced {{"iceServers", kAnnouncedIceServers}};
        const QJsonObject fromServer {
            {"iceServers", QJsonArray {QJsonObject {{"urls", "stun:server.invalid"}}}}};
        const bool fileInCharge = !file.isNull() && expected != fromServer;
        openWindow(true);
        // The server's own answer to the start of the connection comes first,
        // before the call objects exist: they start from it once somebody signs in.
        QTRY_VERIFY_WITH_TIMEOUT(iceLists.count() >= 1, kWait);
        QVERIFY(!m_window->callObjects());
        if (!file.isNull() && !fileInCharge)
            QTest::ignoreMessage(QtWarningMsg,
                                 "webRTC.config holds no JSON object; the server's ICE servers stay in use");
        QVERIFY(signIn());
        const QJsonObject atSignIn = fileInCharge ? expected : announced;
        QCOMPARE(m_window->callsDirector()->iceServers(), atSignIn);
        QCOMPARE(m_window->chatCallsDirector()->iceServers(), atSignIn);

        const int before = iceLists.count();
        m_server->push(
            sessionId(),
            {{"command", "server_info"},
             {"config",
              QJsonObject {{"iceServers", QJsonArray {QJsonObject {{"urls", "stun:server.invalid"}}}}}}});
        QTRY_COMPARE_WITH_TIMEOUT(iceLists.count(), before + 1, kWait);
        QCOMPARE(m_window->callsDirector()->iceServers(), expected);
        QCOMPARE(m_window->chatCallsDirector()->iceServers(), expected);
    }

    // A sign-in makes no group-call window: the first group call makes it
    // and shows it; the end of the call hides it and it stays for the next.
    void groupCallWindowComesWithTheFirstGroupCall()
    {
        QVERIFY(signIn());
        const auto groupWindows = [] {
            QList<Calls::ChatCallWidget *> found;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *window = qobject_cast<Calls::ChatCallWidget *>(widget))
                    found << window;
            }
            return found;
        };
        QVERIFY(groupWindows().isEmpty());

        Q_EMIT m_window->chatCallsDirector()->connectionStateChanged(2, QStringLiteral("connected"));
        Q_EMIT m_window->chatCallsDirector()->callEnd();
        QVERIFY(groupWindows().isEmpty());

        Q_EMIT m_window->chatCallsDirector()->incomingCall(100, false);
        QCOMPARE(groupWindows().size(), 1);
        Calls::ChatCallWidget *window = groupWindows().constFirst();
        QCOMPARE(m_window->callObjects()->chatCallWidget(), window);
        QVERIFY(window->isVisible());
        // With QUORVEL_GRAB_DIR set, the window made on the call is kept as a picture.
        const QString folder = qEnvironmentVariable("QUORVEL_GRAB_DIR");
        if (!folder.isEmpty())
            QVERIFY(window->grab().save(folder + QStringLiteral("/group-call-incoming.png")));
        Q_EMIT m_window->chatCallsDirector()->callEnd();
        QVERIFY(!window->isVisible());
        Q_EMIT m_window->chatCallsDirector()->outcomingCall(100, false);
        QCOMPARE(groupWindows(), QList<Calls::ChatCallWidget *>({window}));
        QVERIFY(window->isVisible());
        Q_EMIT m_window->chatCallsDirector()->callEnd();
    }

    // The login page needs no call objects; a sign-in makes them, once.
    void callObjectsComeWithTheSession()
    {
        openWindow(true);
        QVERIFY(waitForPage(m_window->authPage()));
        QVERIFY(!m_window->callObjects());
        QVERIFY(!m_window->callsDirector());
        QVERIFY(!m_window->chatCallsDirector());
        QVERIFY(!m_window->audioInput());

        QVERIFY(signIn());
        QPointer<Calls::CallObjects> calls = m_window->callObjects();
        QVERIFY(calls);
        QVERIFY(m_window->audioInput());

        // Locking, logging out and signing in again keep them.
        m_window->showMinimized();
        QVERIFY(pinPage());
        Q_EMIT pinPage()->logout();
        QVERIFY(waitForPage(m_window->authPage()));
        QCOMPARE(m_window->callObjects(), calls.data());
        QVERIFY(signIn());
        QCOMPARE(m_window->callObjects(), calls.data());
    }

    void microphoneFollowsTheSetting()
    {
        QVERIFY(signIn());
        AudioInput *input = m_window->audioInput();
        input->start();
        QSignalSpy stopped(input, &AudioInput::captureStopped);
        QSignalSpy started(input, &AudioInput::captureStarted);

        settings()->setPreferredAudioInput(QStringLiteral("USB microphone"));
        QCOMPARE(input->deviceName(), QStringLiteral("USB microphone"));
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(started.count(), 1);
        QVERIFY(input->isCapturing());
    }

    // The pages the first picture cannot show (server editor, password reset,
    // registration) follow the first paint, or come when asked for earlier.
    // What the first window does not show is not built for it: the server
    // editor, password reset and registration pages come when first asked
    // for, all four together, in the page stack.
    void pagesNotOnShowWaitUntilAskedFor()
    {
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(waitForPage(m_window->serverSelector()));
        QTest::qWait(300);
        QVERIFY(m_window->findChildren<ServerEditor *>().isEmpty());
        QVERIFY(m_window->findChildren<Wnd_ResetPwd *>().isEmpty());
        QVERIFY(m_window->findChildren<Wnd_RegistrationCode *>().isEmpty());
        QVERIFY(m_window->findChildren<Wnd_Registration *>().isEmpty());

        m_window->showServerEditor();
        QStackedWidget *stack = m_window->pageStack();
        QCOMPARE(m_window->currentPage(), m_window->serverEditor());
        const QList<QWidget *> pages {m_window->serverEditor(), m_window->resetPasswordPage(),
                                      m_window->registrationCodePage(), m_window->registrationPage()};
        for (QWidget *page : pages) {
            QVERIFY(page);
            QCOMPARE(page->parentWidget(), stack);
            QVERIFY(stack->indexOf(page) >= 0);
        }
        QCOMPARE(m_window->findChildren<Wnd_ResetPwd *>().size(), 1);
    }

    void pageAskedForBeforeTheFirstPaintIsBuiltOnce()
    {
        m_window = std::make_unique<MainWindow>();
        Wnd_ResetPwd *reset = m_window->resetPasswordPage();
        QVERIFY(reset);
        QVERIFY(m_window->pageStack()->indexOf(reset) >= 0);
        m_window->showResetPassword();
        QCOMPARE(m_window->pageStack()->currentWidget(), reset);

        m_window->show();
        QVERIFY(waitForPage(m_window->serverSelector()));
        QCOMPARE(m_window->findChildren<Wnd_ResetPwd *>().size(), 1);
        QCOMPARE(m_window->findChildren<ServerEditor *>().size(), 1);
        // The page still leads where it did.
        m_window->showResetPassword();
        Q_EMIT reset->cancel();
        QCOMPARE(m_window->currentPage(), m_window->authPage());
    }

    // The connection to the last server starts with the window rather than
    // after its first picture (TLS reads no authority ahead); the loading
    // page still shows until the server answers.
    void connectsWhileTheWindowIsBuilt()
    {
        settings()->addServer(m_server->address());
        settings()->setLastConnectedServer(QStringLiteral("wss://") + m_server->address());
        settings()->setCurrentServer(QString());
        QSignalSpy connected(link(), &WSClient::connected);

        m_window = std::make_unique<MainWindow>();
        QCOMPARE(settings()->getCurrentServer(), QStringLiteral("wss://") + m_server->address());
        QVERIFY(qobject_cast<Wnd_Loading *>(m_window->currentPage()));

        m_window->show();
        QVERIFY(waitForPage(m_window->authPage()));
        QCOMPARE(connected.count(), 1);
    }

    // The tray's picture (the desktop's icon themes looked through) waits
    // for the page after the loading page while the connection's first
    // phase runs, or a second when no page follows; a count the tray was
    // given meanwhile is the one it shows.
    void trayComesAfterTheLoadingPage_data()
    {
        QTest::addColumn<bool>("serverAnswers");
        QTest::addColumn<int>("count");
        QTest::newRow("the login page follows") << true << 0;
        QTest::newRow("the server stays silent") << false << 0;
        QTest::newRow("a count given while the tray waits") << false << 3;
    }
    void trayComesAfterTheLoadingPage()
    {
        QFETCH(bool, serverAnswers);
        QFETCH(int, count);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString address
            = serverAnswers ? m_server->address() : QStringLiteral("localhost:%1").arg(silent.serverPort());
        QVERIFY(showUntilFirstPaint(address));
        if (count > 0)
            m_window->tray()->setUnreadCount(count);
        if (serverAnswers)
            QVERIFY(waitForPage(m_window->authPage()));
        else
            QVERIFY(qobject_cast<Wnd_Loading *>(m_window->currentPage()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->tray()->icon().isNull(), kWait);
        QCOMPARE(m_window->tray()->unreadCount(), count);
    }

    // The first picture needs the loading page only: the login page is built
    // after it, behind it, while the server has not answered yet; the server
    // choice, not needed while the last server is being connected to, when
    // the user asks for it.
    void signInPagesFollowTheFirstPaint()
    {
        // A server that never answers keeps the loading page on.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString address = QStringLiteral("localhost:%1").arg(silent.serverPort());
        settings()->addServer(address);
        settings()->setLastConnectedServer(QStringLiteral("wss://") + address);
        m_window = std::make_unique<MainWindow>();
        int pagesAtFirstPaint = -1;
        connect(m_window.get(), &MainWindow::firstPainted, m_window.get(),
                [&] { pagesAtFirstPaint = m_window->pageStack()->count(); });
        QSignalSpy painted(m_window.get(), &MainWindow::firstPainted);
        m_window->show();
        QVERIFY(painted.wait(60000));
        QCOMPARE(pagesAtFirstPaint, 1);
        QVERIFY(qobject_cast<Wnd_Loading *>(m_window->pageStack()->widget(0)));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->pageStack()->count(), 2, kWait);
        QVERIFY(qobject_cast<Wnd_Auth *>(m_window->pageStack()->widget(1)));
        QVERIFY(!m_window->pageStack()->findChild<ServerSelector *>());
        QVERIFY(qobject_cast<Wnd_Loading *>(m_window->currentPage()));
        // Asked for from the login page, it comes at once, with the keyboard.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        Q_EMIT m_window->authPage()->changeServerButtonClicked();
        auto *servers = qobject_cast<ServerSelector *>(m_window->currentPage());
        QVERIFY(servers);
        QVERIFY(servers->isVisible());
        QTRY_VERIFY(servers->isAncestorOf(QApplication::focusWidget()));
    }

    // A refused connection can be told before the pages after the loading
    // page are built: the window stays on it under the banner, with the
    // server kept for the next try, as it does later.
    void refusedAtStartKeepsTheLoadingPage()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString address = QStringLiteral("localhost:%1").arg(closed.serverPort());
        closed.close();
        settings()->addServer(address);
        settings()->setLastConnectedServer(QStringLiteral("wss://") + address);
        m_window = std::make_unique<MainWindow>();
        QSignalSpy errors(link(), &WSClient::connectionError);
        m_window->show();
        QVERIFY(errors.wait(kWait));
        QVERIFY(qobject_cast<Wnd_Loading *>(m_window->currentPage()));
        QVERIFY(qobject_cast<ConnectionAlertWidget *>(m_window->alerts()->currentAlert()));
        QVERIFY(!m_window->alerts()->isHidden());
        QCOMPARE(settings()->lastConnectedServer(), QStringLiteral("wss://") + address);
    }

    // The loading page paints all of the window, so the window itself gets
    // no paint of its own while it shows: the page's first picture is the
    // window's first paint (what waits for it starts then).
    void loadingPageIsTheFirstPaint()
    {
        // A server that never answers keeps the loading page on.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QVERIFY(showUntilFirstPaint(QStringLiteral("localhost:%1").arg(silent.serverPort())));
        QVERIFY(qobject_cast<Wnd_Loading *>(m_window->currentPage()));
    }
};

QUORVEL_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
