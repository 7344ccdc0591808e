#include "MainWindow.h"

#include "AlertsWidget.h"
#include "Announcer.h"
#include "AppSectionPanel.h"
#include "AppSystemTray.h"
#include "ConnectionAlertWidget.h"
#include "ContactList.h"
#include "DoubleWidget.h"
#include "Functions.h"
#include "KitStyle.h"
#include "NetworkGate.h"
#include "PageFocus.h"
#include "Parameters.h"
#include "PasswordStrength.h"
#include "ProgramModules.h"
#include "QuietRules.h"
#include "ServerEditor.h"
#include "ServerSelector.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "SharedQmlEngine.h"
#include "StartupTrace.h"
#include "TextScale.h"
#include "TrustedTls.h"
#include "UpdateAlertWidget.h"
#include "UserPrompt.h"
#include "WSClient.h"
#include "WeakPasswordAlertWidget.h"
#include "Wnd_Auth.h"
#include "Wnd_Loading.h"
#include "Wnd_Registration.h"
#include "Wnd_RegistrationCode.h"
#include "Wnd_ResetPwd.h"
#include "WriteProblems.h"
#include "ZK_User.h"
#include "shell_logging.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QPainter>
#include <QScreen>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

const QString kConnectionAlert = QStringLiteral("connectionAlert");
const QString kUpdateAlert = QStringLiteral("updateAlert");
// How often the installation is looked at for another version.
constexpr int kInstalledVersionCheckMs = 10 * 1000;
const QString kUrlPrefix = QStringLiteral("wss://");

// The pages' least size, larger only where a page needs more (larger text):
// the widest page is an open conversation (the list's 300 px beside a
// history of 450 px and their margins), so the window can be tiled at 800 px
// beside another, its frame included; with the update banner (77 px) above
// the pages it still fits what a 1600 by 1000 screen at 200 % leaves it
// (440 px, a panel and a title bar taken) and a 1024 by 600 one. Below their
// natural size the pages scroll or shrink.
constexpr QSize kLeastPages(760, 360);
constexpr QSize kLeastPagesLargerText(800, 450);

QSize leastPages()
{
    return QuorvelCommon::TextScale::factor() > 1.0 ? kLeastPagesLargerText : kLeastPages;
}

// The size of a first start, when nothing was saved: the login page and an
// open conversation show whole, as far as the screen allows.
constexpr QSize kFirstStart(1024, 700);

QSize firstStartSize(const QWidget *window)
{
    QSize size = kFirstStart.expandedTo(window->sizeHint());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    return size.expandedTo(window->minimumSize());
}
// How long a window that is not drawn waits before it connects anyway.
constexpr int kFirstPaintWaitMs = 1000;
// How long after the first paint the workspace's QML is prepared: the login
// page has shown by then, and a person types for longer.
constexpr int kPrepareWorkspaceMs = 1000;
// How long after the login page comes to the front the same is done, so that
// an early sign-in (a stored login, a quick typist) finds it done: time for
// the page's first paint.
constexpr int kPrepareAfterLoginPageMs = 50;
// How long the tray waits for the page after the loading page at most.
constexpr int kTrayWaitMs = 1000;
// How often the window looks whether the TLS library is set up.
constexpr int kTlsLookMs = 2;
// The update check (its network access, the bearer plugins it loads, its
// TLS connections) starts this long after the server asked for it: the
// login page and the sign-in go first.
constexpr int kUpdateCheckDelayMs = 15000;

// The server name of a stored "wss://" address.
QString withoutUrlPrefix(const QString &stored)
{
    return stored.startsWith(kUrlPrefix) ? stored.mid(kUrlPrefix.size()) : stored;
}

// Emits the window's firstPainted() at the first Paint event of any widget of
// the window, then goes.
class FirstPaintWatch : public QObject
{
public:
    explicit FirstPaintWatch(MainWindow *window)
        : QObject(window)
        , m_window(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            deleteLater();
            Q_EMIT m_window->firstPainted();
        }
        return false;
    }

private:
    MainWindow *m_window;
};

} // namespace

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    // Through the palette and the text scale, as every page's sheet.
    setStyleSheet(QuorvelCommon::TextScale::styleSheet(
        QString::fromUtf8(QuorvelCommon::Functions::getResFile(
            SharedDefaults::styleSheetPath(QStringLiteral("MainWindow.qss"))))
        + KitStyle::framedButtonRules(QStringLiteral("QMessageBox QPushButton"))));
    setMinimumSize(leastPages());
    setContextMenuPolicy(Qt::NoContextMenu);
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(SharedDefaults::kProductName);
    // The program ends when the user asks for it: the tray's exit entry, or
    // closing this window outside a session (see closeEvent). Never because
    // some other window closed last: a question, a dialog or a call window
    // left open while this one hides in the tray (a lock, a sleep) is often
    // the last one on screen.
    QApplication::setQuitOnLastWindowClosed(false);
    QuorvelCommon::StartupTrace::mark("main window: style sheet");

    m_layout = new QGridLayout(this);
    // The window is never smaller than its pages need (the workspace's panes
    // above all), nor than 800 by 600 (see the stack's cell).
    m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(initAllertWidget(), 0, 0, Qt::AlignTop);
    QuorvelCommon::StartupTrace::mark("main window: banners");

    m_client = WSClient::getInstance();
    m_settings = QuorvelSettings::Settings::getInstance();
    m_parameters = QuorvelSettings::Parameters::getInstance();
    if (!m_settings->restoreWidgetGeometry(this))
        resize(firstStartSize(this));
    m_quiet = new QuietRules(this);

    QPointer<WSClient> client(m_client);
    m_gate = std::make_unique<NetworkGate>([client](const QString &command, const QJsonObject &object) {
        if (client)
            client->sendServerMessage(command, object);
    });
    m_gate->listenTo(m_client, &WSClient::response);
    m_gate->setLinkCheck([client] { return client && client->isLinkOpen(); });
    // A file of ours that could not be written is said once, in words.
    connect(
        WriteProblems::instance(), &WriteProblems::problem, this, [this](const QString &file, bool noSpace) {
            const QString name = QFileInfo(file).fileName();
            UserPrompt::warning(
                this, tr("Внимание"),
                noSpace
                    ? tr("Не удалось записать файл «%1»: нет места на диске. Файл остаётся прежним; запись "
                         "повторится, когда место освободится.")
                          .arg(name)
                    : tr("Не удалось записать файл «%1». Файл остаётся прежним; запись будет повторена.")
                          .arg(name));
        });
    // What waits for an answer on a lost link waits for nothing.
    connect(m_client, &WSClient::connectionError, this, [this] {
        if (m_gate)
            m_gate->expireAll();
    });

    connect(ContactList::getInstance(), &ContactList::requestContactForChat, m_client,
            &WSClient::getContactFromServer);

    QuorvelCommon::StartupTrace::mark("main window: server link and request layer");
    connectTray();
    createAllWindows();
    QuorvelCommon::StartupTrace::mark("main window: pages");
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &MainWindow::handleApplicationStateChange);

    // The connection to the last server starts as soon as the TLS library is
    // set up (see connectToLastServer): the server answers while the window is
    // shown and drawn.
    connectToLastServer();
    // What waits for the first picture starts on the turn after it.
    connect(this, &MainWindow::firstPainted, this, &MainWindow::startOnce, Qt::QueuedConnection);
    new FirstPaintWatch(this);
    QTimer::singleShot(kFirstPaintWaitMs, this, &MainWindow::startOnce);
    recursiveDisableFocusFrame(this);
    QuorvelCommon::StartupTrace::mark("main window: built");
}

MainWindow::~MainWindow()
{
    // The window goes with the process, also when it quits for an update
    // without being closed: the client started after it opens in its place.
    if (windowHandle())
        m_settings->saveWidgetGeometry(this);
    m_gate.reset();
}

DoubleWidget *MainWindow::workspace() const
{
    return m_workspace;
}

AlertsWidget *MainWindow::initAllertWidget()
{
    m_alerts = new AlertsWidget(this);
    connect(m_alerts, &AlertsWidget::toggleMe, m_alerts, &QWidget::setVisible);
    // The window's least size follows a banner at once, not a turn later:
    // whatever measures the window meanwhile sees the size it will have.
    connect(m_alerts, &AlertsWidget::bannerChanged, this, [this] {
        fitBannerRow();
        if (m_layout)
            m_layout->activate();
    });

    auto *connectionAlert = new ConnectionAlertWidget;
    connect(connectionAlert, &ConnectionAlertWidget::reconnectToServer, this,
            &MainWindow::onConnectionAlertReconnect);
    connect(connectionAlert, &ConnectionAlertWidget::disconnectFromServer, this,
            &MainWindow::onConnectionAlertDisconnect);
    m_alerts->addAlert(kConnectionAlert, connectionAlert, QString());

    auto *updateAlert = new UpdateAlertWidget(m_alerts);
    connect(WSClient::getInstance(), &WSClient::startUpdater, updateAlert, [updateAlert] {
        QTimer::singleShot(kUpdateCheckDelayMs, updateAlert, &UpdateAlertWidget::startUpdater);
    });
    connect(updateAlert, &UpdateAlertWidget::updateAccepted, this,
            [this] { m_alerts->hideAlert(kUpdateAlert); });
    connect(updateAlert, &UpdateAlertWidget::readyToUpdate, this,
            [this] { m_alerts->showAlert(kUpdateAlert, QString()); });
    m_alerts->addAlert(kUpdateAlert, updateAlert, QString());

    // A package upgrade under the running client: asked whether to start the
    // new version in this one's place, once it is seen and again at each
    // further start of the program.
    auto *installedCheck = new QTimer(m_alerts);
    installedCheck->setInterval(kInstalledVersionCheckMs);
    connect(installedCheck, &QTimer::timeout, this, [this, installedCheck] {
        const bool changed = m_installationChanged ? m_installationChanged()
                                                   : QuorvelCommon::ProgramModules::installationChanged();
        if (!changed)
            return;
        installedCheck->stop();
        qCInfo(lcMainWindow) << "another version was installed under this one";
        m_installedVersionChanged = true;
        offerRestartIntoInstalled();
    });
    installedCheck->start();
    return m_alerts;
}

void MainWindow::connectNotification(void (WSClient::*signal)(QJsonObject *))
{
    connect(m_client, signal, this, [this](QJsonObject *message) {
        if (!isActiveWindow())
            tray()->showNotification(message);
    });
}

void MainWindow::connectTray()
{
    // What the tray shows is followed from the start; the tray itself is made
    // when the page after the loading page shows, or by what comes first.
    connect(ContactList::getInstance(), &ContactList::sgUpdateUnread, this,
            [this](int sum) { tray()->setUnreadCount(sum); });
    connect(m_client, &WSClient::setUnreadCount, this, [this](int count) { tray()->setUnreadCount(count); });
    connect(m_client, &WSClient::logout, this, [this] { tray()->setUnreadCount(0); });
    for (auto signal : {&WSClient::messageReceived, &WSClient::dialog_file_sent, &WSClient::dialog_gk_request,
                        &WSClient::subscribe_request, &WSClient::messageSDReceived, &WSClient::chat_message,
                        &WSClient::chat_file_sent, &WSClient::chat_gk_request})
        connectNotification(signal);
}

AppSystemTray *MainWindow::tray()
{
    if (!m_tray)
        initAppTrayIcon();
    return m_tray;
}

void MainWindow::initAppTrayIcon()
{
    // Asking the desktop whether it has a tray and what it shows waits for
    // its answers: not before the first picture.
    m_tray = new AppSystemTray;
    m_tray->setParent(this);
    QuorvelSettings::Settings *settings = m_settings;
    m_tray->setContentChoice([settings] {
        switch (settings->getNotificationContent()) {
        case QuorvelSettings::Settings::NotifySender:
            return AppSystemTray::Content::Sender;
        case QuorvelSettings::Settings::NotifySenderAndText:
            return AppSystemTray::Content::SenderAndText;
        case QuorvelSettings::Settings::NotifyNothing:
            break;
        }
        return AppSystemTray::Content::Nothing;
    });

    m_tray->setQuietRules(m_quiet);
    connect(m_tray, &AppSystemTray::toggleApplication, this, &MainWindow::showApplication);
    connect(m_tray, &AppSystemTray::exitApplication, this, &MainWindow::exitApplication);
    QuorvelCommon::StartupTrace::mark("main window: tray icon");
}

bool MainWindow::trayAvailable() const
{
    return m_tray && m_tray->isAvailable();
}

void MainWindow::createAllWindows()
{
    m_stack = new QStackedWidget(this);
    connect(m_stack, &QObject::destroyed, this, [this] { m_stack = nullptr; });
    connect(m_stack, &QStackedWidget::currentChanged, this, &MainWindow::onCurrentIndexChanged);

    // The loading page is the first picture, and the only page built before
    // it: the server choice and the login page follow on the turn after the
    // first paint (see createSignInPages), while the server is answering.
    showLoading();
    m_layout->addWidget(m_stack, 1, 0);
    // The stack's cell is at least leastPages(), and larger when a page needs it.
    m_pageFloor = new QSpacerItem(leastPages().width(), leastPages().height(), QSizePolicy::Minimum,
                                  QSizePolicy::Minimum);
    m_layout->addItem(m_pageFloor, 1, 0);
    fitBannerRow();

    connect(m_client, &WSClient::criticalError, this, [this] { authPage()->clearLogin(); });
    connect(m_client, &WSClient::login, this, [this](bool isAdmin) {
        // Before anything of the session arrives: a call may follow at once.
        initCalls();
        m_isAdmin = isAdmin;
        authPage()->clearLogin();
    });

    connect(m_client, &WSClient::connected, this, &MainWindow::onConnected);
    connect(this, &MainWindow::fakeRelogin, m_client, &WSClient::sendFakeRelogin);
    connect(m_client, &WSClient::connectionError, this, &MainWindow::onConnectionError);
    connect(m_client, &WSClient::logout, this, [this] {
        // Signed out, the sign-in page keeps the login: the password is
        // what is left to type.
        const ZK_User *own = ContactList::myUser();
        const QString login = own && !own->login().isEmpty() ? own->login() : m_sessionLogin;
        // Before the page shows: it then puts the keyboard in the password field.
        if (!login.isEmpty())
            authPage()->setLogin(login);
        showAuthorisation();
    });
    connect(m_client, &WSClient::auth, this, &MainWindow::onAuth);
    connect(m_client, &WSClient::authError, this, &MainWindow::onAuthError);
    connect(m_client, &WSClient::checkPasswordError, this, [this] {
        m_unlockRequested = false;
        // The session login of a reconnection refused: the server no longer
        // knows the session.
        if (m_sessionLoginSent && m_sessionState == SessionStarted)
            endSessionUnknownToServer();
    });
    connect(m_client, &WSClient::accountRequestFailed, this,
            [this](WSClient::AccountRequest request, const QString &error) {
                onAccountRequestFailed(static_cast<int>(request), error);
            });
    connect(m_client, &WSClient::contactListReceived, this, &MainWindow::showDoubleWidget);
    connect(m_client, &WSClient::loginSuccess, this, &MainWindow::showDoubleWidget);
    connect(m_client, &WSClient::passwordChanged, this, [this] {
        m_passwordChangeRequired = false;
        if (m_alerts)
            m_alerts->removeAlert(WeakPasswordAlertWidget::kAlertName);
    });

    rememberIceServers();

    connect(m_client, &WSClient::criticalError, this, &MainWindow::onCriticalError);
    connect(m_client, &WSClient::criticalError, this, &MainWindow::showServerSelector);
    connect(m_client, &WSClient::criticalError, this,
            [this](const QString &error) { serverSelector()->showError(error); });
    connect(m_client, &WSClient::criticalError, this, &MainWindow::clearLastConnectSerevr);
    connect(m_client, &WSClient::criticalError, m_client, &WSClient::stop);
}

void MainWindow::createSignInPages()
{
    if (m_auth || !m_stack)
        return;
    // Pages are made in the stack, so that each is styled once, in its place
    // (a page made apart is styled again, all of it, when it joins the
    // window); where the login page's fields stand in the focus chain
    // decides that a page shown at a session's end takes no keystroke.
    // Nothing else joins the window before it, and the pages not on show
    // at start-up come after it (createLatePages). The server choice is made
    // with it only where no server is being connected to: otherwise when it
    // is first shown.
    if (!m_connectionStarted && !m_tlsWait)
        createServerSelector();
    m_auth = new Wnd_Auth(m_stack);
    m_stack->addWidget(m_auth);
    recursiveDisableFocusFrame(m_auth);

    connect(m_auth, &Wnd_Auth::sgForgotPassword, this, &MainWindow::showResetPassword);
    connect(m_auth, &Wnd_Auth::regButtonClicked, this, &MainWindow::showRegistrationCode);
    connect(m_auth, &Wnd_Auth::changeServerButtonClicked, m_client, &WSClient::stop);
    connect(m_auth, &Wnd_Auth::changeServerButtonClicked, this, &MainWindow::showServerSelector);
    connect(m_auth, &Wnd_Auth::changeServerButtonClicked, this, &MainWindow::clearLastConnectSerevr);
    connect(m_auth, &Wnd_Auth::loginData, this, [this](const QString &login, const QString &password) {
        m_sessionLogin = login;
        m_signInGuessesLog10
            = PasswordStrength::guessesLog10(password, {login, m_settings->getCurrentServer()});
    });
    connect(m_auth, &Wnd_Auth::loginData, this, &MainWindow::showLoading);
    connect(m_auth, &Wnd_Auth::loginData, m_client, &WSClient::sendLogin);
    // Styled and laid out now, as the window's show did for the pages made
    // before it: the login page comes to the front as fast.
    m_auth->ensurePolished();
    QuorvelCommon::StartupTrace::mark("main window: sign-in pages");
}

void MainWindow::createServerSelector()
{
    if (m_serverSelector || !m_stack)
        return;
    m_serverSelector = new ServerSelector(m_stack);
    m_stack->addWidget(m_serverSelector);
    recursiveDisableFocusFrame(m_serverSelector);

    connect(m_serverSelector, &ServerSelector::openServerEditor, this, &MainWindow::showServerEditor);
    connect(m_serverSelector, &ServerSelector::connectToServer, this,
            &MainWindow::showLoadingWithDisconnectButton);
    connect(m_serverSelector, &ServerSelector::connectToServer, m_client, &WSClient::start);
    m_serverSelector->ensurePolished();
}

ServerSelector *MainWindow::serverSelector()
{
    createSignInPages();
    createServerSelector();
    return m_serverSelector;
}

Wnd_Auth *MainWindow::authPage()
{
    createSignInPages();
    return m_auth;
}

void MainWindow::createLatePages()
{
    if (m_serverEditor || !m_stack)
        return;
    createSignInPages();
    m_serverEditor = new ServerEditor(m_stack);
    m_stack->addWidget(m_serverEditor);
    m_resetPassword = new Wnd_ResetPwd(m_stack);
    m_stack->addWidget(m_resetPassword);
    m_registrationCode = new Wnd_RegistrationCode(m_stack);
    m_stack->addWidget(m_registrationCode);
    m_registration = new Wnd_Registration(m_stack);
    m_stack->addWidget(m_registration);
    recursiveDisableFocusFrame(m_serverEditor);
    recursiveDisableFocusFrame(m_resetPassword);
    recursiveDisableFocusFrame(m_registrationCode);
    recursiveDisableFocusFrame(m_registration);

    connect(m_serverEditor, &ServerEditor::openServerSelector, this, &MainWindow::showServerSelector);
    connect(m_serverEditor, &ServerEditor::serversUpdated, serverSelector(),
            &ServerSelector::updateServerList);

    connect(m_resetPassword, &Wnd_ResetPwd::cancel, this, &MainWindow::showAuthorisation);
    connect(m_resetPassword, &Wnd_ResetPwd::getCode, this, &MainWindow::showLoading);
    connect(m_resetPassword, &Wnd_ResetPwd::getCode, m_client, &WSClient::passwordResetRequest);
    connect(m_resetPassword, &Wnd_ResetPwd::saveNewPassword, m_client, &WSClient::passwordReset);
    connect(m_client, &WSClient::passwordResetRequestResult, m_resetPassword,
            &Wnd_ResetPwd::onPasswordResetRequestResult);
    connect(m_client, &WSClient::passwordResetResult, m_resetPassword, &Wnd_ResetPwd::onPasswordResetResult);

    connect(m_registrationCode, &Wnd_RegistrationCode::cancelRegistration, this,
            &MainWindow::showAuthorisation);
    connect(m_registrationCode, &Wnd_RegistrationCode::checkCode, this, &MainWindow::showLoading);
    connect(m_registrationCode, &Wnd_RegistrationCode::checkCode, m_client, &WSClient::checkRegistrationCode);
    connect(m_client, &WSClient::registrationCodeRejected, m_registrationCode,
            &Wnd_RegistrationCode::onRegistrationCodeRejected);
    connect(m_client, &WSClient::registrationCodeAccepted, m_registrationCode,
            &Wnd_RegistrationCode::onRegistrationCodeAccepted);
    connect(m_client, &WSClient::registrationCodeAccepted, m_registration,
            &Wnd_Registration::onRegistrationCodeAccepted);

    connect(m_registration, &Wnd_Registration::cancelRegistration, this, &MainWindow::showAuthorisation);
    connect(m_registration, &Wnd_Registration::registrate, this, &MainWindow::showLoading);
    connect(m_registration, &Wnd_Registration::registrate, m_client, &WSClient::doRegistration);
    connect(m_client, &WSClient::registrationFailed, m_registration, &Wnd_Registration::onRegistrationFailed);
    connect(m_client, &WSClient::registrationSuccess, m_registration, &Wnd_Registration::clearForm);

    connect(m_client, &WSClient::passwordResetRequestResult, this, &MainWindow::showResetPassword);
    connect(m_client, &WSClient::passwordResetResult, this, &MainWindow::onPasswordResetResult);
    connect(m_client, &WSClient::registrationCodeRejected, this, &MainWindow::showRegistrationCode);
    connect(m_client, &WSClient::registrationCodeAccepted, this, &MainWindow::showRegistration);
    connect(m_client, &WSClient::registrationFailed, this, &MainWindow::showRegistration);
    connect(m_client, &WSClient::registrationSuccess, this, &MainWindow::showAuthorisation);
    // The login page says the account is made, with its login filled in.
    connect(m_registration, &Wnd_Registration::registrate, this,
            [this](const QString &, const QString &login) { m_registeredLogin = login; });
    connect(m_client, &WSClient::registrationSuccess, this,
            [this] { authPage()->showRegistered(m_registeredLogin); });
    // A reset under the stretch was made for the login typed there: the login
    // page shows it, so a mistyped one is seen before the password is.
    connect(m_resetPassword, &Wnd_ResetPwd::saveNewPassword, this,
            [this](const QString &, const QString &, const QString &login) { m_resetLogin = login; });
    connect(m_client, &WSClient::passwordResetResult, this, [this](bool result) {
        if (result && !m_resetLogin.isEmpty())
            authPage()->setLogin(m_resetLogin);
    });
    QuorvelCommon::StartupTrace::mark("main window: pages not on show");
}

ServerEditor *MainWindow::serverEditor()
{
    createLatePages();
    return m_serverEditor;
}

Wnd_ResetPwd *MainWindow::resetPasswordPage()
{
    createLatePages();
    return m_resetPassword;
}

Wnd_RegistrationCode *MainWindow::registrationCodePage()
{
    createLatePages();
    return m_registrationCode;
}

Wnd_Registration *MainWindow::registrationPage()
{
    createLatePages();
    return m_registration;
}

void MainWindow::addWidgetToStack(QWidget *widget)
{
    if (!m_stack || !widget)
        return;
    keepInStack(widget);
    m_stack->setCurrentWidget(widget);
}

void MainWindow::keepInStack(QWidget *widget)
{
    if (!m_stack || !widget)
        return;
    m_stack->addWidget(widget);
    // A page being destroyed is already half gone: only its address is used.
    connect(widget, &QObject::destroyed, this, [this, widget] {
        if (m_stack)
            m_stack->removeWidget(widget);
    });
}

void MainWindow::showTransientPage(QWidget *page)
{
    addWidgetToStack(page);
    connect(m_stack, &QStackedWidget::currentChanged, page, &QObject::deleteLater);
}

void MainWindow::showWaitingPage(Wnd_Loading *page)
{
    PageFocus::leaveForWaitingPage(m_stack);
    showTransientPage(page);
}

void MainWindow::showLoading()
{
    if (m_stack)
        showWaitingPage(new Wnd_Loading(false, m_stack));
}

void MainWindow::showLoadingWithDisconnectButton()
{
    if (!m_stack)
        return;
    auto *page = new Wnd_Loading(true, m_stack);
    connect(page, &Wnd_Loading::requestDisconnect, m_client, &WSClient::stop);
    connect(page, &Wnd_Loading::requestDisconnect, this, &MainWindow::showServerSelector);
    showWaitingPage(page);
}

void MainWindow::showServerEditor()
{
    m_stack->setCurrentWidget(serverEditor());
}

void MainWindow::showResetPassword()
{
    m_stack->setCurrentWidget(resetPasswordPage());
}

void MainWindow::showRegistrationCode()
{
    m_stack->setCurrentWidget(registrationCodePage());
}

void MainWindow::showRegistration()
{
    m_stack->setCurrentWidget(registrationPage());
}

void MainWindow::showServerSelector()
{
    endSession(serverSelector());
}

void MainWindow::showAuthorisation()
{
    endSession(authPage());
}

void MainWindow::onCurrentIndexChanged(int index)
{
    qCInfo(lcMainWindow) << Q_FUNC_INFO << index;
    m_previousPage = m_currentPage;
    m_currentPage = m_stack ? m_stack->currentWidget() : nullptr;
    if (!qobject_cast<Wnd_Loading *>(m_currentPage))
        PageFocus::settle(m_currentPage);
    if (m_currentPage && m_currentPage == m_auth && !m_workspace)
        QTimer::singleShot(kPrepareAfterLoginPageMs, this, [this] {
            if (!m_workspace)
                SharedQmlEngine::prepare(AppSectionPanel::kSource);
        });
    if (lcStartup().isInfoEnabled() && m_currentPage)
        QuorvelCommon::StartupTrace::mark(
            ("page shown: " + QByteArray(m_currentPage->metaObject()->className())).constData());
}

void MainWindow::showTray()
{
    if (m_trayShown)
        return;
    m_trayShown = true;
    if (m_stack)
        disconnect(m_stack, &QStackedWidget::currentChanged, this, &MainWindow::showTray);
    // The count the tray holds by now (0 until a session counts): its picture.
    tray()->setUnreadCount(m_tray->unreadCount());
    if (trayAvailable())
        m_tray->setVisible(true);
}

void MainWindow::startOnce()
{
    if (m_started)
        return;
    m_started = true;
    afterConstruction();
}

void MainWindow::afterConstruction()
{
    createSignInPages();
    if (!m_connectionStarted && !connectToLastServer())
        showServerSelector();
    // While the connection's first phase runs behind the loading page, the
    // tray (its picture looked up in the desktop's icon themes) waits for
    // the next page: each step of the TLS handshake and the server's answer
    // waits for a turn of this thread, and the login page for them.
    if (m_stack && qobject_cast<Wnd_Loading *>(m_stack->currentWidget())) {
        connect(m_stack, &QStackedWidget::currentChanged, this, &MainWindow::showTray, Qt::QueuedConnection);
        QTimer::singleShot(kTrayWaitMs, this, &MainWindow::showTray);
    } else {
        showTray();
    }
    // While the login page waits for the user, the QML engine is made and
    // the workspace's navigation bar compiled: signing in builds its objects only.
    QTimer::singleShot(kPrepareWorkspaceMs, this, [this] {
        if (!m_workspace)
            SharedQmlEngine::prepare(AppSectionPanel::kSource);
    });
}

bool MainWindow::connectToLastServer()
{
    if (m_connectionStarted)
        return true;
    const QString last = m_settings->lastConnectedServer();
    if (last.isEmpty())
        return false;
    const QString server = withoutUrlPrefix(last);
    if (!m_settings->servers().contains(server))
        return false;
    // The TLS library is set up on a worker since main: the window never
    // waits for it, the connection starts once it is done (looked at every
    // few ms meanwhile).
    if (!TrustedTls::isLibraryReady()) {
        if (!m_tlsWait) {
            m_tlsWait = new QTimer(this);
            m_tlsWait->setInterval(kTlsLookMs);
            connect(m_tlsWait, &QTimer::timeout, this, [this] {
                if (!TrustedTls::isLibraryReady())
                    return;
                m_tlsWait->stop();
                m_tlsWait->deleteLater();
                connectToLastServer();
            });
            m_tlsWait->start();
        }
        return true;
    }
    m_connectionStarted = true;
    m_client->start(server);
    QuorvelCommon::StartupTrace::mark("main window: connection started");
    return true;
}

// The banner goes when the link is back: a screen reader says so too.
void MainWindow::hideConnectionBanner(bool linkBack)
{
    const bool wasShown = m_alerts->isShowing(kConnectionAlert);
    m_alerts->hideAlert(kConnectionAlert);
    if (wasShown && linkBack)
        Announcer::announce(this, tr("Соединение восстановлено"));
}

void MainWindow::onConnected()
{
    // A session being restored keeps the banner until it is back: a server
    // that opens the link and then answers nothing must not look connected.
    if (m_sessionState != SessionStarted)
        hideConnectionBanner();
}

void MainWindow::onConnectionError(QString error)
{
    m_sessionLoginSent = false;
    if (m_serverSelector && (m_currentPage == m_serverSelector || m_previousPage == m_serverSelector)) {
        m_serverSelector->showError(error);
        showServerSelector();
        clearLastConnectSerevr();
        return;
    }
    // A sign-in step that failed leaves no spinner behind: the form it came
    // from is usable again under the banner.
    if (m_sessionState == SessionNone && m_stack && qobject_cast<Wnd_Loading *>(m_currentPage)
        && isSignInFormPage(m_previousPage))
        m_stack->setCurrentWidget(m_previousPage);
    m_alerts->showAlert(kConnectionAlert, error);
}

bool MainWindow::isSignInFormPage(const QWidget *page) const
{
    return page
        && (page == m_auth || page == m_resetPassword || page == m_registrationCode
            || page == m_registration);
}

void MainWindow::onAccountRequestFailed(int request, const QString &error)
{
    switch (static_cast<WSClient::AccountRequest>(request)) {
    case WSClient::AccountRequest::RegistrationCode:
        registrationCodePage()->showRequestError(error);
        showRegistrationCode();
        break;
    case WSClient::AccountRequest::Registration:
        registrationPage()->showRequestError(error);
        showRegistration();
        break;
    case WSClient::AccountRequest::PasswordResetRequest:
    case WSClient::AccountRequest::PasswordReset:
        resetPasswordPage()->showRequestError(error);
        showResetPassword();
        break;
    case WSClient::AccountRequest::None:
        break;
    }
}

void MainWindow::onConnectionAlertReconnect()
{
    m_reconnecting = true;
    m_client->start(withoutUrlPrefix(m_settings->getCurrentServer()));
}

void MainWindow::onConnectionAlertDisconnect()
{
    m_reconnecting = false;
    m_client->stop();
    showServerSelector();
    clearLastConnectSerevr();
    m_alerts->hideAlert(kConnectionAlert);
}

void MainWindow::onCriticalError()
{
    m_reconnecting = false;
}

void MainWindow::clearLastConnectSerevr()
{
    m_settings->setLastConnectedServer(QString());
}

void MainWindow::onPasswordResetResult(bool result)
{
    if (!result)
        showResetPassword();
}

void MainWindow::setInstallationCheck(std::function<bool()> changed)
{
    m_installationChanged = std::move(changed);
}

void MainWindow::offerRestartIntoInstalled()
{
    if (m_restartQuestionOpen)
        return;
    m_restartQuestionOpen = true;
    UserPrompt::question(
        this, QMessageBox::Information, tr("Установлена новая версия Quorvel"),
        tr("Эта копия работает дальше в своей версии; перезапустите её, чтобы перейти на новую."),
        {{tr("Перезапустить"), QMessageBox::AcceptRole}, {tr("Позже"), QMessageBox::RejectRole}}, this,
        [this](int clicked) {
            m_restartQuestionOpen = false;
            if (clicked == 0)
                Q_EMIT restartIntoInstalledRequested();
        });
}

void MainWindow::showForAnotherStart()
{
    showApplication();
    if (m_installedVersionChanged) {
        qCInfo(lcMainWindow) << "started again after another version was installed";
        offerRestartIntoInstalled();
    }
}

void MainWindow::showApplication()
{
    qCInfo(lcMainWindow) << Q_FUNC_INFO;
    showNormal();
    activateWindow();
    raise();
    m_settings->restoreWidgetGeometry(this);
}

void MainWindow::handleApplicationStateChange(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive && m_applicationState == Qt::ApplicationActive)
        showApplication();
    m_applicationState = state;
}

void MainWindow::exitApplication()
{
    m_client->stop();
    if (m_tray)
        m_tray->hide();
    QCoreApplication::quit();
}

void MainWindow::recursiveDisableFocusFrame(QObject *object)
{
    if (!object)
        return;
    if (object->isWidgetType())
        static_cast<QWidget *>(object)->setAttribute(Qt::WA_MacShowFocusRect, false);
    for (QObject *child : object->children())
        recursiveDisableFocusFrame(child);
}

void MainWindow::fitBannerRow()
{
    if (!m_layout || !m_alerts)
        return;
    // A banner's text wraps: the narrower the window or the larger the text,
    // the higher the banner. The window's least height counted the banner's
    // least height, that of its widest form, so in a narrow window the banner
    // took room the pages below need. Its row is now as high as it is at the
    // window's width; the lines it wraps onto come out of the stack's floor,
    // never out of what the page on show needs, so that the window still fits
    // a small screen.
    // Measured on the banner on show: the strip's own layouts may still hold
    // the measures of the banner before it.
    const QWidget *banner = m_alerts->isHidden() ? nullptr : m_alerts->currentAlert();
    const bool shown = banner != nullptr;
    const int wrapped = !shown        ? 0
        : banner->hasHeightForWidth() ? banner->heightForWidth(width())
                                      : banner->sizeHint().height();
    const int extra = shown ? qMax(0, wrapped - banner->minimumSizeHint().height()) : 0;
    bool changed = false;
    if (m_layout->rowMinimumHeight(0) != wrapped) {
        m_layout->setRowMinimumHeight(0, wrapped);
        changed = true;
    }
    const QSize least = leastPages();
    if (m_pageFloor && m_pageFloor->sizeHint() != QSize(least.width(), least.height() - extra)) {
        m_pageFloor->changeSize(least.width(), least.height() - extra, QSizePolicy::Minimum,
                                QSizePolicy::Minimum);
        changed = true;
    }
    if (changed)
        m_layout->invalidate();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitBannerRow();
    // The minimum size reaches the window system as a hint; one that ignores
    // it (X without a window manager) can make the window smaller than its
    // pages need. The window then asks once to be as large as they need.
    const QSize needed = size().expandedTo(minimumSize());
    if (needed == size()) {
        m_growRequested = false;
        return;
    }
    if (m_growRequested || windowState() != Qt::WindowNoState)
        return;
    m_growRequested = true;
    QTimer::singleShot(0, this, [this] { resize(size().expandedTo(minimumSize())); });
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

#include "moc_MainWindow.cpp"
