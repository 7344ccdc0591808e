// An open conversation fits the window on a small screen and with large
// text: the demo's group chat and dialog, with their seeded histories (system
// notices of every kind among them) and the update banner shown.

#include "AlertsWidget.h"
#include "AppModule.h"
#include "AppSectionController.h"
#include "AudioInput.h"
#include "ChatSection.h"
#include "ChatView.h"
#include "ContactListWidgetV2.h"
#include "DemoHistory.h"
#include "DemoOrganisation.h"
#include "DemoVault.h"
#include "DoubleWidget.h"
#include "ElidingLabel.h"
#include "MainWindow.h"
#include "SectionQmlTypes.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "SyntheticAudioBackend.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "TextScale.h"
#include "UpdateAlertWidget.h"
#include "WSClient.h"
#include "WeakPasswordAlertWidget.h"
#include "WindowFit.h"
#include "Wnd_Auth.h"
#include "ZKTextEdit.h"

#include <QListView>
#include <QPushButton>
#include <QtTest>

using namespace TestSupport;
using namespace WindowFit;

namespace {

constexpr int kDemoChat = 100;
const QString kDemoLogin = QStringLiteral("alice");
const QString kDemoPassword = QStringLiteral("alice-demo");
constexpr int kFitWait = QuorvelTest::kEventWait;

// Keeps the largest size a window is given while it lives.
class WindowSizes : public QObject
{
public:
    WindowSizes(QWidget *window, QSize *largest)
        : m_largest(largest)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            *m_largest = m_largest->expandedTo(static_cast<QResizeEvent *>(event)->size());
        return false;
    }

private:
    QSize *m_largest;
};

} // namespace

class TestConversationFit : public QObject
{
    Q_OBJECT

private:
    SyntheticAudioBackend m_devices;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_folder;

    bool signIn()
    {
        QuorvelSettings::Settings *settings = QuorvelSettings::Settings::getInstance();
        settings->addServer(m_server->address());
        settings->setLastConnectedServer(QStringLiteral("wss://") + m_server->address());
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        if (!QTest::qWaitFor([&] { return m_window->currentPage() == m_window->authPage(); }, kFitWait))
            return false;
        Q_EMIT m_window->authPage()->loginData(kDemoLogin, kDemoPassword);
        const bool signedIn = QTest::qWaitFor(
            [&] {
                return m_window->sessionState() == MainWindow::SessionStarted && m_window->workspace()
                    && m_window->currentPage() == m_window->workspace();
            },
            kFitWait);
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

    // Opens the conversation of that name from the Chats section's list, as
    // a click and Return would, and waits for its history to show.
    bool openConversation(const QString &name)
    {
        AppSectionController *controller = m_window->workspace()->controller();
        controller->setCurrent(m_window->workspace()->chatsSection()->id());
        QListView *rows = nullptr;
        for (auto *list : m_window->workspace()->findChildren<ContactListWidgetV2 *>()) {
            if (list->isVisible())
                rows = list->listView();
        }
        if (!rows)
            return false;
        QModelIndex found;
        const bool listed = QTest::qWaitFor(
            [&] {
                const QModelIndexList matches = rows->model()->match(
                    rows->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
                found = matches.value(0);
                return found.isValid();
            },
            kFitWait);
        if (!listed)
            return false;
        rows->setCurrentIndex(found);
        QTest::keyClick(rows, Qt::Key_Return);
        return QTest::qWaitFor(
            [&] {
                const QList<ChatView *> views = m_window->workspace()->findChildren<ChatView *>();
                return std::any_of(views.begin(), views.end(), [](ChatView *view) {
                    return view->isVisible() && view->loadingScreenState() == ChatView::Loaded;
                });
            },
            kFitWait);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
        QCoreApplication::setApplicationName(SharedDefaults::kProductName);
        QVERIFY(m_folder.isValid());
        QVERIFY(QDir::setCurrent(m_folder.path()));
        AudioBackend::install(&m_devices);
        Quorvel::AppModule::registerQmlTypes();
        Quorvel::registerSectionQmlTypes();
        QString error;
        m_server = TestServer::started(DemoOrganisation::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        // As the demo server starts: alice's key pair comes with her vault.
        QVERIFY(DemoVault::seed(*m_server, kDemoLogin, kDemoPassword));
        QVERIFY(DemoHistory::seed(*m_server, kDemoChat, kDemoLogin, QStringLiteral("carol")));
    }

    void init()
    {
        WSClient::getInstance()->stop();
        QuorvelSettings::Settings::getInstance()->clear();
    }

    void cleanup()
    {
        m_window.reset();
        WSClient::getInstance()->stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Regression: at twice the text, opening the demo chat in the least
    // window made it 858x572, larger than the screen: the history's notices
    // did not wrap and the pane asked for more height than the window had.
    void openConversationFitsTheScreen_data()
    {
        QTest::addColumn<QString>("conversation");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<qreal>("textScale");
        const QString chat = QStringLiteral("Демо-команда");
        const QString dialog = QStringLiteral("Карина Смирнова");
        // The least window (larger with larger text), a 1024x600 screen but
        // for its panel and title bar, and a 1600x1000 one at 200 % (800x500)
        // the same.
        const QSize small(1024, 540);
        const QSize doubled(800, 440);
        for (const qreal scale : {1.0, 2.0}) {
            const QSize least = scale > 1.0 ? QSize(800, 450) : QSize(760, 360);
            for (const QSize &screen : {least, small, doubled}) {
                if (screen == doubled && scale > 1)
                    continue;
                const QByteArray where = QStringLiteral("%1x%2, text %3")
                                             .arg(screen.width())
                                             .arg(screen.height())
                                             .arg(scale)
                                             .toUtf8();
                QTest::newRow("group chat, " + where) << chat << screen << scale;
                QTest::newRow("dialog, " + where) << dialog << screen << scale;
            }
        }
    }
    void openConversationFitsTheScreen()
    {
        QFETCH(QString, conversation);
        QFETCH(QSize, screen);
        QFETCH(qreal, textScale);
        // As the desktop sets it at start.
        const DesktopFonts fonts(textScale);
        fonts.setAtStart();
        QVERIFY(signIn());
        m_window->resize(screen);
        QTRY_COMPARE(m_window->size(), screen);
        // An update found while the window is open.
        auto *update = m_window->alerts()->findChild<UpdateAlertWidget *>();
        QVERIFY(update);
        Q_EMIT update->readyToUpdate();
        QVERIFY(update->isVisible());
        // The banner sits over the pages, which need at least 760x400: in the
        // least window the window grows by the banner; on a larger screen it fits.
        QTRY_VERIFY(m_window->size() == m_window->size().expandedTo(m_window->minimumSize()));
        const QSize size = m_window->size();
        const int leastHeight = textScale > 1.0 ? 450 : 400;
        const int allowedHeight
            = screen.height() > leastHeight ? screen.height() : leastHeight + update->height();
        QVERIFY2(size.width() == screen.width() && size.height() <= allowedHeight,
                 qPrintable(QStringLiteral("%1x%2 with the banner").arg(size.width()).arg(size.height())));

        // Every size the window is given from here on.
        QSize largest = size;
        WindowSizes sizes(m_window.get(), &largest);
        QVERIFY(openConversation(conversation));
        // The rows on show are built and measured a turn after the page.
        QTest::qWait(200);
        QVERIFY2(largest == size && m_window->minimumWidth() <= size.width()
                     && m_window->minimumHeight() <= size.height(),
                 qPrintable(QStringLiteral("in %1x%2 the window needs %3x%4, grew to %5x%6")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(m_window->minimumWidth())
                                .arg(m_window->minimumHeight())
                                .arg(largest.width())
                                .arg(largest.height())));
        QTRY_VERIFY2_WITH_TIMEOUT(squeezedWidgets(m_window.get()).isEmpty(),
                                  qPrintable(squeezedWidgets(m_window.get()).join(QStringLiteral(", "))),
                                  5000);
        saveScreenshot(m_window.get(),
                       QStringLiteral("conversation-%1-%2x%3-%4")
                           .arg(conversation == QStringLiteral("Демо-команда") ? QStringLiteral("chat")
                                                                               : QStringLiteral("dialog"))
                           .arg(screen.width())
                           .arg(screen.height())
                           .arg(textScale));
        // Regression: at twice the text the group chat's name was cut to a
        // few letters while "3 собеседника" beside it stayed whole. The name
        // gets the room first; the count shortens to its number.
        for (auto *name : m_window->findChildren<ElidingLabel *>(QStringLiteral("chat_name"))) {
            if (name->isVisible())
                QCOMPARE(name->drawnText(), name->text());
        }
    }

    // Regression: Escape typed in the message editor reached the window,
    // which closed the whole conversation (its placeholder came up) with
    // the half-written text out of sight.
    void escapeInTheEditorKeepsTheConversation_data()
    {
        QTest::addColumn<QString>("conversation");
        QTest::newRow("group chat") << QStringLiteral("Демо-команда");
        QTest::newRow("dialog") << QStringLiteral("Карина Смирнова");
    }
    void escapeInTheEditorKeepsTheConversation()
    {
        QFETCH(QString, conversation);
        QVERIFY(signIn());
        m_window->resize(1024, 600);
        QVERIFY(openConversation(conversation));
        ZKTextEdit *editor = nullptr;
        for (auto *candidate : m_window->workspace()->findChildren<ZKTextEdit *>()) {
            if (candidate->isVisible())
                editor = candidate;
        }
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        editor->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClicks(editor, QStringLiteral("draft"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QTest::qWait(50);
        QVERIFY(editor->isVisible());
        const QList<ChatView *> views = m_window->workspace()->findChildren<ChatView *>();
        QVERIFY(std::any_of(views.begin(), views.end(), [](ChatView *view) { return view->isVisible(); }));
        QCOMPARE(editor->toPlainText(), QStringLiteral("draft"));
        QVERIFY(editor->hasFocus());
    }
};

QUORVEL_TEST_MAIN(TestConversationFit)
#include "tst_conversationfit.moc"
