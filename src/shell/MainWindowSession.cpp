// Session states of the main window: none, started (the workspace in front)
// and locked (the lock page in front, the workspace kept behind it).

#include "MainWindow.h"

#include "AlertsWidget.h"
#include "AppSectionController.h"
#include "AppSectionPanel.h"
#include "AppSystemTray.h"
#include "CallsDirector.h"
#include "ChatCallsDirector.h"
#include "DoubleWidget.h"
#include "IPressEscape.h"
#include "MessageSearch.h"
#include "OrganisationPolicy.h"
#include "Parameters.h"
#include "PasswordStrength.h"
#include "QmlPage.h"
#include "QuietRules.h"
#include "Settings.h"
#include "ShellShortcuts.h"
#include "UserPrompt.h"
#include "WSClient.h"
#include "WeakPasswordAlertWidget.h"
#include "Wnd_Auth.h"
#include "Wnd_PinCode.h"
#include "ZK_Crypt.h"
#include "shell_logging.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPixmapCache>
#include <QStackedWidget>
#include <QTimer>

#include <utility>

namespace {

// After signing in, once the workspace has settled (its own work is done in
// the first few hundred ms): the sections not on show are built then, a slice
// at a time, so that a section opened in the first seconds finds its pages
// made.
constexpr int kSectionsAheadMs = 700;

} // namespace

void MainWindow::endSession(QWidget *target, Workspace workspace)
{
    if (m_workspace && workspace == Workspace::Close) {
        m_workspace->deleteLater();
        m_workspace = nullptr;
    }
    m_isAdmin = false;
    m_unlockRequested = false;
    m_sessionLoginSent = false;
    m_workspaceToFront = false;
    m_sessionState = SessionNone;
    m_signInGuessesLog10.reset();
    m_passwordChangeRequired = false;
    if (m_alerts)
        m_alerts->removeAlert(WeakPasswordAlertWidget::kAlertName);
    // Nobody is signed in any more: the session's secrets go.
    m_parameters->setLoggedIn(false);
    // The quiet rules are the account's: none while nobody is signed in.
    m_quiet->setStore({}, {});
    m_parameters->clearPrivateKey();
    m_parameters->clearPasswordHash1();
    ZK_Crypt::forgetDecodedKeys();
    Q_EMIT sessionLocked();
    if (m_stack)
        m_stack->setCurrentWidget(target);
}

void MainWindow::showDoubleWidget()
{
    qCInfo(lcMainWindow) << Q_FUNC_INFO;
    // While locked, only the answer to the password typed on the lock page
    // opens the session; an unread-count update or any other sign-in signal
    // does not.
    if (m_sessionState == SessionLocked && !m_unlockRequested) {
        qCInfo(lcMainWindow) << Q_FUNC_INFO << "ignored: the session is locked";
        return;
    }
    m_unlockRequested = false;
    m_sessionLoginSent = false;
    m_sessionState = SessionStarted;
    hideConnectionBanner();
    // A workspace kept from an ended session is only for the user it was made for.
    if (m_workspace && m_workspaceUserId != m_parameters->getId()) {
        m_workspace->deleteLater();
        m_workspace = nullptr;
    }
    {
        // The account's quiet rules, from the owner-only settings file.
        QuorvelSettings::Settings *settings = m_settings;
        const int account = m_parameters->getId();
        m_quiet->setStore(
            [settings, account] { return settings->quietRules(account); },
            [settings, account](const QStringList &rules) { settings->setQuietRules(account, rules); });
    }
    Q_EMIT sessionStarted();
    if (m_workspace && m_stack) {
        // Also a workspace still finishing its sections or its navigation
        // bar: finished now.
        m_workspaceToFront = false;
        m_workspace->finishBuilding();
        m_stack->setCurrentWidget(m_workspace);
        // Back where the user was before the lock: a page shown again puts
        // the keyboard in its own place (the list's search), where keys typed
        // on after the password filtered the list away.
        if (m_focusBeforeLock && m_workspace->isAncestorOf(m_focusBeforeLock)
            && m_focusBeforeLock->isVisible())
            m_focusBeforeLock->setFocus(Qt::OtherFocusReason);
    } else {
        initDoubleWidget();
    }
    m_focusBeforeLock = nullptr;
    warnOfLostContactKeys();
    warnOfWeakPassword();
}

void MainWindow::warnOfWeakPassword()
{
    const std::optional<double> estimate = std::exchange(m_signInGuessesLog10, std::nullopt);
    if (!estimate || !m_alerts || !m_workspace)
        return;
    const QuorvelSettings::OrganisationPolicy &policy
        = m_passwordPolicy ? *m_passwordPolicy : m_settings->policy();
    const double minimum = PasswordStrength::minimumGuessesLog10(policy);
    if (*estimate >= minimum)
        return;
    m_passwordChangeRequired
        = policy.inForce(QuorvelSettings::OrganisationPolicy::kPasswordChangeRequired, QVariant(), false)
              .toBool();
    // Made for this notice and gone with it.
    m_alerts->removeAlert(WeakPasswordAlertWidget::kAlertName);
    auto *banner = new WeakPasswordAlertWidget;
    connect(banner, &WeakPasswordAlertWidget::changeRequested, this, [this] {
        if (m_workspace)
            m_workspace->openPasswordChange();
    });
    connect(banner, &WeakPasswordAlertWidget::dismissed, this, [this] {
        // Not from the banner's own click: it is deleted on the next turn.
        QTimer::singleShot(0, this, [this] { m_alerts->removeAlert(WeakPasswordAlertWidget::kAlertName); });
    });
    m_alerts->addAlert(WeakPasswordAlertWidget::kAlertName, banner, QString());
    banner->setEstimate(*estimate, minimum, m_passwordChangeRequired);
    m_alerts->showAlert(WeakPasswordAlertWidget::kAlertName, QString());
    if (!m_passwordChangeRequired)
        return;
    bringWorkspaceToFront();
    m_workspace->openPasswordChange();
    connect(m_workspace->controller(), &AppSectionController::currentChanged, this,
            &MainWindow::keepPasswordChangeInFront, Qt::UniqueConnection);
}

void MainWindow::setPasswordPolicy(const QuorvelSettings::OrganisationPolicy &policy)
{
    m_passwordPolicy = policy;
}

void MainWindow::keepPasswordChangeInFront()
{
    if (!m_passwordChangeRequired || !m_workspace || m_workspace->settingsSectionIsCurrent())
        return;
    // On the next turn: the section switch under way ends first.
    QTimer::singleShot(0, this, [this] {
        if (m_passwordChangeRequired && m_workspace && !m_workspace->settingsSectionIsCurrent())
            m_workspace->openPasswordChange();
    });
}

void MainWindow::warnOfLostContactKeys()
{
    ContactKeys *keys = m_client->crypt()->contactKeys();
    const ContactKeys::StoreState state = keys->storeState();
    if (!keys->takeLossWarning())
        return;
    // The warning is shown over the workspace, finished now if need be.
    bringWorkspaceToFront();
    UserPrompt::warning(
        this, tr("Сохранённые ключи контактов"),
        (state == ContactKeys::StoreState::Damaged
             ? tr("Сохранённые ключи контактов повреждены (повреждённый файл сохранён рядом).")
             : tr("Сохранённые ключи контактов не найдены."))
            + QLatin1Char(' ')
            + tr("Ключи, которые сервер называет теперь, не с чем сравнить, а отметки о проверке утрачены. "
                 "Прежде чем писать, Quorvel покажет, чьи ключи не сверены; сравните коды безопасности "
                 "с собеседниками заново."));
}

void MainWindow::initDoubleWidget()
{
    initCalls();
    {
        // Made in the stack, so that it is styled once, in its place. Its
        // sections come on the next turn and the navigation bar's objects
        // after them, a slice per turn, while the page in front stays (see
        // bringWorkspaceToFront).
        const QmlPage::Ahead ahead;
        m_workspace = new DoubleWidget(m_stack, m_client, DoubleWidget::Build::InParts);
    }
    m_workspaceUserId = m_parameters->getId();
    // Qt's pixmap cache keeps what an icon drew after the icon is gone (each
    // icon made anew has entries of its own, up to 10 MB in all): the
    // pictures of the session's pages go with them.
    connect(m_workspace, &QObject::destroyed, this, [] { QPixmapCache::clear(); });
    m_workspace->setQuietRules(m_quiet);
    m_workspace->onLogin(m_isAdmin);
    connect(m_workspace, &DoubleWidget::requestChatCall, m_chatCallsDirector,
            &Calls::ChatCallsDirector::requestCallState);
    connect(m_client, &WSClient::login, m_workspace, &DoubleWidget::onLogin);
    connect(m_workspace, &DoubleWidget::settingsUpdated, this, &MainWindow::settingsChanged);
    connect(m_workspace, &DoubleWidget::requestCall, m_callsDirector,
            &Calls::CallsDirector::createRequestCallInvite);
    // The history walk of message search waits while a call runs.
    if (MessageSearch *search = m_workspace->search()) {
        const auto callRuns = [search] { search->setCallActive(true); };
        const auto callEnded = [search] { search->setCallActive(false); };
        connect(m_callsDirector, &Calls::CallsDirector::incomingCall, search, callRuns);
        connect(m_callsDirector, &Calls::CallsDirector::outcomingCall, search, callRuns);
        connect(m_callsDirector, &Calls::CallsDirector::callEnd, search, callEnded);
        connect(m_chatCallsDirector, &Calls::ChatCallsDirector::incomingCall, search, callRuns);
        connect(m_chatCallsDirector, &Calls::ChatCallsDirector::outcomingCall, search, callRuns);
        connect(m_chatCallsDirector, &Calls::ChatCallsDirector::callEnd, search, callEnded);
    }
    // The tray hands over a record it still holds (it drops removed ones), and
    // the connection is direct, so the record is alive while it is delivered.
    connect(tray(), &AppSystemTray::notificationMessageClicked, m_workspace,
            &DoubleWidget::onNotificationMessageClicked);
    keepInStack(m_workspace);
    auto *shortcuts = new ShellShortcuts(m_workspace, m_workspace->controller());
    shortcuts->setFindInConversation([workspace = QPointer<DoubleWidget>(m_workspace)] {
        return workspace && workspace->hub().openFindBar(QApplication::focusWidget());
    });
    recursiveDisableFocusFrame(m_workspace);
    // Sections built on their first visit get the same treatment then.
    connect(m_workspace->controller(), &AppSectionController::widgetActivated, this,
            [](QWidget *widget) { recursiveDisableFocusFrame(widget); });
    m_workspace->controller()->buildAhead(kSectionsAheadMs);
    m_workspaceToFront = true;
    if (m_workspace->isBuilding()) {
        // The sections and the bar made on later turns get it too; the
        // workspace is shown on a turn of its own after the bar's last slice.
        DoubleWidget *workspace = m_workspace;
        connect(workspace, &DoubleWidget::built, this, [this, workspace] {
            recursiveDisableFocusFrame(workspace);
            QMetaObject::invokeMethod(this, &MainWindow::bringWorkspaceToFront, Qt::QueuedConnection);
        });
    } else {
        bringWorkspaceToFront();
    }
}

void MainWindow::bringWorkspaceToFront()
{
    // Once per new workspace, and only while its session is open: a lock or
    // a logout that came meanwhile keeps its own page in front.
    if (!std::exchange(m_workspaceToFront, false))
        return;
    if (!m_workspace || !m_stack)
        return;
    // Sections still to come are built now, and a bar still being made is
    // finished as it is shown.
    m_workspace->finishBuilding();
    m_stack->setCurrentWidget(m_workspace);
}

void MainWindow::resetDoubleWidget()
{
    if (m_workspace)
        m_workspace->deleteLater();
    m_workspace = nullptr;
    m_isAdmin = false;
}

void MainWindow::showPincode()
{
    if (m_sessionState == SessionLocked)
        return;
    m_sessionState = SessionLocked;
    m_unlockRequested = false;
    m_workspaceToFront = false;
    // The keyboard's place in this window, also when the lock comes while
    // another program has the keyboard (the application's focus is none then).
    QWidget *focused = focusWidget();
    m_focusBeforeLock = focused && m_workspace && m_workspace->isAncestorOf(focused) ? focused : nullptr;
    Q_EMIT sessionLocked();

    auto *page = new Wnd_PinCode(m_stack, m_settings, m_parameters);
    connect(page, &Wnd_PinCode::logout, m_client, &WSClient::proceedLogout);
    connect(page, &Wnd_PinCode::checkPassword, this, [this, page](const QString &password) {
        // Without a link the password would go nowhere and its answer never
        // come: the page takes a new try once the link is back.
        if (!m_client->isLinkOpen()) {
            QMetaObject::invokeMethod(page, &Wnd_PinCode::passwordUnanswered, Qt::QueuedConnection);
            return;
        }
        m_unlockRequested = true;
        m_client->sendRelogin(password);
    });
    connect(m_client, &WSClient::checkPasswordError, page, &Wnd_PinCode::authFailed);
    connect(m_client, &WSClient::keptSessionNeedsSignIn, page, [this, page] {
        m_unlockRequested = false;
        Q_EMIT page->signInNeeded();
    });
    connect(m_client, &WSClient::connectionError, page, [this, page] {
        if (std::exchange(m_unlockRequested, false))
            Q_EMIT page->passwordUnanswered();
    });
    if (m_stack)
        showTransientPage(page);
    else
        page->deleteLater();
}

void MainWindow::makeCollapse()
{
    if (m_sessionState != SessionStarted)
        return;
    manualCollapse(m_settings->getCollapseType() == QuorvelSettings::Settings::Hide);
}

void MainWindow::manualCollapse(bool hide)
{
    // The window comes back from the tray as it was: Qt would fit a window
    // the program never sized itself (the window system or the command line
    // did) to its least size when it shows again.
    if (isVisible() && !isMinimized())
        m_settings->saveWidgetGeometry(this);
    if (!hide)
        showMinimized();
    else if (trayAvailable())
        this->hide();
    else
        // Without a tray icon a hidden window could not be brought back.
        showMinimized();
    showPincode();
}

void MainWindow::endSessionUnknownToServer()
{
    qCInfo(lcMainWindow) << Q_FUNC_INFO;
    m_reconnecting = false;
    hideConnectionBanner(false);
    authPage()->offerSignInAgain(m_sessionLogin, tr("Сервер завершил сеанс. Войдите снова."));
    endSession(authPage(), Workspace::KeepForSameUser);
}

SessionHandOver MainWindow::sessionToHandOver() const
{
    if (m_sessionState != SessionStarted || !m_parameters->isLoggedIn())
        return {};
    return SessionHandOver(m_settings->getCurrentServer(), m_parameters->getId(),
                           m_parameters->getPasswordHash1(), m_parameters->getStretchLogin());
}

void MainWindow::resumeHandedOverSession(SessionHandOver handOver)
{
    m_handOver = std::move(handOver);
}

void MainWindow::resumeSessionIfHandedOver()
{
    SessionHandOver handOver = std::move(m_handOver);
    if (!handOver.isValid())
        return;
    if (handOver.server() != m_settings->getCurrentServer() || handOver.userId() != m_parameters->getId()) {
        qCInfo(lcMainWindow)
            << "the session handed over is not the one the server reports: the lock page stays";
        return;
    }
    qCInfo(lcMainWindow) << "the session handed over by the previous run is resumed";
    // As a reconnection resumes its session: the server knows it, the
    // password's hash opens the private key of its answer.
    m_parameters->setPasswordHash1(handOver.passwordHash1());
    // The lock page of this run checks the password in the session's form.
    m_parameters->setStretchLogin(handOver.stretchLogin());
    m_unlockRequested = true;
    m_client->sendFakeRelogin();
}

void MainWindow::onAuth(QString code)
{
    // "ok" is the announcement of a session the server has nobody signed in
    // to: while a session runs here, the server has forgotten it.
    if (m_sessionState != SessionNone && code == QLatin1String("ok")) {
        endSessionUnknownToServer();
        return;
    }
    if (m_sessionState == SessionStarted) {
        if (m_reconnecting) {
            m_sessionLoginSent = true;
            Q_EMIT fakeRelogin();
        }
        return;
    }
    m_reconnecting = false;
    if (code == QLatin1String("ok")) {
        // The server has forgotten any session handed over.
        m_handOver.wipe();
        showAuthorisation();
    } else if (code == QLatin1String("locked")) {
        // The server still holds the session signed in: calls may come.
        initCalls();
        showPincode();
        resumeSessionIfHandedOver();
    } else {
        m_handOver.wipe();
        showAuthorisation();
        authPage()->showError(tr("Неизвестная команда авторизации"));
    }
}

void MainWindow::onAuthError(QString error)
{
    m_reconnecting = false;
    authPage()->showError(error);
    showAuthorisation();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_settings->saveWidgetGeometry(this);
    if (m_sessionState == SessionNone) {
        // Outside a session, closing the window ends the program (once the
        // windows it leaves open are closed too).
        QApplication::setQuitOnLastWindowClosed(true);
        event->accept();
        return;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    manualCollapse(true);
    event->ignore();
}

bool MainWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // A banner shown, hidden or given a new text.
        fitBannerRow();
        break;
    case QEvent::WindowActivate:
        if (m_workspace && m_stack && m_stack->currentWidget() == m_workspace)
            m_workspace->activeDoubleWidget();
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_stack) {
            if (auto *page = dynamic_cast<IPressEscape *>(m_stack->currentWidget()))
                page->onPressEscape();
        }
        break;
    case QEvent::WindowStateChange:
        if (m_sessionState != SessionNone) {
            // The organisation or the user may let a minimised window stay open.
            if (isMinimized() && m_settings->getPasswordRequestOnMinimizing())
                showPincode();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
