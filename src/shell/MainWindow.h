#pragma once

#include "OrganisationPolicy.h"
#include "SessionHandOver.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AlertsWidget;
class AppSystemTray;
class AudioInput;
class DoubleWidget;
class NetworkGate;
class QGridLayout;
class QuietRules;
class QSpacerItem;
class QStackedWidget;
class QTimer;
class ServerEditor;
class ServerSelector;
class WSClient;
class Wnd_Auth;
class Wnd_Loading;
class Wnd_Registration;
class Wnd_RegistrationCode;
class Wnd_ResetPwd;

namespace Calls {
class CallObjects;
class CallsDirector;
class ChatCallsDirector;
} // namespace Calls

namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

// The client's one top-level window: the banner strip above a stack of pages
// (server choice, server list, login, password reset, registration code,
// registration, and the transient loading, lock and workspace pages). It owns
// the request layer, builds the tray icon and, once somebody signs in, the
// call objects, wires the pages to the server link and keeps the state of the
// user's session.
//
// The window is split over three sources: MainWindow.cpp (construction and
// page wiring), MainWindowSession.cpp (session states and locking) and
// MainWindowCalls.cpp (call objects).
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    enum SessionState { SessionNone = 0, SessionStarted = 1, SessionLocked = 2 };

    explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainWindow() override;

    // The organisation's policy the password notice follows: the settings
    // store's unless code linked into the process hands another (tests).
    void setPasswordPolicy(const QuorvelSettings::OrganisationPolicy &policy);
    // Tells whether a package upgrade replaced the installation under this
    // run: the program's own installation unless code linked into the
    // process hands another (tests).
    void setInstallationCheck(std::function<bool()> changed);

    // Adds a page to the stack, makes it current and drops it from the stack
    // when it is destroyed.
    void addWidgetToStack(QWidget *widget);
    // Adds a page to the stack behind the current one and drops it from the
    // stack when it is destroyed.
    void keepInStack(QWidget *widget);
    // Switches the macOS focus rectangle off on the object and its descendants.
    static void recursiveDisableFocusFrame(QObject *object);
    // Hides the window when hide is true, then locks the session.
    void manualCollapse(bool hide);

    int sessionState() const { return m_sessionState; }
    // The open session, for the run that replaces this one (a restart into
    // the version installed under it); invalid unless a session is open and
    // unlocked.
    SessionHandOver sessionToHandOver() const;
    // A session handed over by the run this one replaced: when the server
    // reports it still signed in (locked) for the same account on the same
    // server, it is resumed without the password; otherwise it is dropped
    // and the usual page shows. Set before the connection's first answer.
    void resumeHandedOverSession(SessionHandOver handOver);
    bool isAdmin() const { return m_isAdmin; }
    bool isReconnecting() const { return m_reconnecting; }
    QStackedWidget *pageStack() const { return m_stack; }
    QWidget *currentPage() const { return m_currentPage; }
    QWidget *previousPage() const { return m_previousPage; }
    DoubleWidget *workspace() const;
    AlertsWidget *alerts() const { return m_alerts; }
    // The tray icon is made with the page after the loading page (see
    // showTray), or when first asked for.
    AppSystemTray *tray();
    // The server choice and the login page are built on the turn after the
    // window's first paint, or when one of them is first asked for.
    ServerSelector *serverSelector();
    Wnd_Auth *authPage();
    // The pages not on show at start-up (server list editor, password reset,
    // registration) are built together when one of them is first asked for.
    ServerEditor *serverEditor();
    Wnd_ResetPwd *resetPasswordPage();
    Wnd_RegistrationCode *registrationCodePage();
    Wnd_Registration *registrationPage();
    // The call objects and their parts: null until somebody signs in or the
    // server reports the session locked; then they stay for the window's life.
    Calls::CallsDirector *callsDirector() const { return m_callsDirector; }
    Calls::ChatCallsDirector *chatCallsDirector() const { return m_chatCallsDirector; }
    AudioInput *audioInput() const { return m_audioInput; }
    Calls::CallObjects *callObjects() const { return m_calls; }

public Q_SLOTS:
    void showApplication();
    // Another start of the program came to this one (the single-instance
    // guard): shows the window and, when another version was installed under
    // this one, asks again whether to restart into it.
    void showForAnotherStart();
    void makeCollapse();
    // Connects to the last server unless that connection started already (or
    // shows the server choice), and shows the tray icon, with the page after
    // the loading page when that shows. Runs once, after the window's first paint.
    void afterConstruction();
    void showLoading();
    void showLoadingWithDisconnectButton();
    void showRegistration();
    void showRegistrationCode();
    void showServerSelector();
    void showServerEditor();
    void showAuthorisation();
    void showPincode();
    void showResetPassword();
    // Makes the workspace behind the page in front and brings it to the
    // front once its navigation bar is made, a slice per turn; a lock or a
    // logout before that keeps it behind.
    void initDoubleWidget();
    // Once per opening of a missing or damaged store of contact keys.
    void warnOfLostContactKeys();
    // Once after a sign-in with a password below the minimum: the banner,
    // and where the organisation requires it, the password change first.
    void warnOfWeakPassword();
    // Brings the password change back while the organisation requires it.
    void keepPasswordChangeInFront();
    void showDoubleWidget();
    void resetDoubleWidget();
    void onConnected();
    void onAuth(QString code);
    void onAuthError(QString error);
    void onPasswordResetResult(bool result);
    void exitApplication();
    void onConnectionAlertReconnect();
    void onConnectionAlertDisconnect();
    void onCriticalError();
    void onConnectionError(QString error);
    void onCurrentIndexChanged(int index);
    void clearLastConnectSerevr();
    void handleApplicationStateChange(Qt::ApplicationState state);

Q_SIGNALS:
    void fakeRelogin();
    void sessionStarted();
    void sessionLocked();
    // The user asked to start the version installed under this one in its place.
    void restartIntoInstalledRequested();
    // The first paint of any part of the window (the loading page paints all
    // of it, leaving the window itself unpainted); emitted before it paints.
    void firstPainted();
    void settingsChanged();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Asks whether to restart into the version installed under this one,
    // unless that question is open.
    void offerRestartIntoInstalled();

    // The connection banner goes: the link, or the session over it, is back.
    // Hides the connection banner; `linkBack`: says to a screen reader that
    // the connection is back, when the banner was shown.
    void hideConnectionBanner(bool linkBack = true);
    AlertsWidget *initAllertWidget();
    // Keeps the banners' row as high as their wrapped text needs at the
    // window's width, so that the pages below keep the height they need.
    void fitBannerRow();
    // Makes the tray icon; tray() makes it on first use.
    void initAppTrayIcon();
    // Follows, from the start, what the tray icon shows (unread count,
    // notifications), making the icon when something comes for it.
    void connectTray();
    void createAllWindows();
    // Builds the login page in the page stack, with its wiring, and the
    // server choice where no server is being connected to; later calls do
    // nothing.
    void createSignInPages();
    // Builds the server choice in the page stack, with its wiring; later
    // calls do nothing.
    void createServerSelector();
    // Builds the server list editor, the password reset and the registration
    // pages in the page stack; later calls do nothing.
    void createLatePages();
    // Makes the call objects once; later calls do nothing.
    void initCalls();
    void rememberIceServers();
    void connectNotification(void (WSClient::*signal)(QJsonObject *));
    // The workspace made last, when still to be brought to the front, is
    // made the current page now.
    void bringWorkspaceToFront();
    // Shows a page that lives only while it is the current one.
    void showTransientPage(QWidget *page);
    // Shows a page that waits for the server's answer (see PageFocus).
    void showWaitingPage(Wnd_Loading *page);
    // Ends the session and makes target the current page. The workspace
    // goes, or waits hidden for the same user's next sign-in.
    enum class Workspace { Close, KeepForSameUser };
    void endSession(QWidget *target, Workspace workspace = Workspace::Close);
    // The server no longer knows the session (it restarted or dropped it):
    // the login page with a short explanation and the user's login. What the
    // user was typing stays in the workspace for their next sign-in; no field
    // of the page takes the keystrokes still coming for the chat.
    void endSessionUnknownToServer();
    // On the lock page of a session the server reports: resumes it when it
    // is the one handed over. The hand-over is used or dropped.
    void resumeSessionIfHandedOver();
    // A registration or password-reset request ended without its answer.
    void onAccountRequestFailed(int request, const QString &error);
    bool isSignInFormPage(const QWidget *page) const;
    bool trayAvailable() const;
    // The tray icon's picture, and the icon itself where there is a tray; once.
    void showTray();
    // Runs afterConstruction once: on the turn after the first paint, or after
    // kFirstPaintWaitMs for a window that is not drawn (e.g. on another desktop).
    void startOnce();
    // Starts the connection to the server last connected when it is still in
    // the list; once per window. False when there is no such server.
    bool connectToLastServer();

    std::unique_ptr<NetworkGate> m_gate;
    int m_sessionState = SessionNone;
    bool m_isAdmin = false;
    bool m_reconnecting = false;
    bool m_started = false;
    bool m_trayShown = false;
    // The connection to the last server started during the start-up.
    bool m_connectionStarted = false;
    // Looks whether the TLS library is set up, while the first connection waits for it.
    QPointer<QTimer> m_tlsWait;
    // The user typed the password on the lock page and its answer is awaited:
    // only that answer may lift the lock.
    bool m_unlockRequested = false;
    // The session login of a reconnection went out; its answer is awaited.
    bool m_sessionLoginSent = false;
    // The workspace made on signing in waits behind the page in front for
    // its navigation bar.
    bool m_workspaceToFront = false;
    // The session handed over by the run this one replaced, until the
    // server's first answer.
    SessionHandOver m_handOver;
    // The login of the signed-in user, offered again when the server ends
    // the session.
    QString m_sessionLogin;
    // The estimate of the password typed on the login page, until the
    // session it opened says so once; never the password, never logged.
    std::optional<double> m_signInGuessesLog10;
    // The organisation requires the weak password changed before anything else.
    bool m_passwordChangeRequired = false;
    std::optional<QuorvelSettings::OrganisationPolicy> m_passwordPolicy;
    std::function<bool()> m_installationChanged;
    bool m_installedVersionChanged = false;
    bool m_restartQuestionOpen = false;
    // The login of the registration under way.
    QString m_registeredLogin;
    // The login a password reset under the stretch was made for.
    QString m_resetLogin;
    // Where the keyboard was in the workspace when the session locked.
    QPointer<QWidget> m_focusBeforeLock;
    QPointer<QWidget> m_previousPage;
    QPointer<QWidget> m_currentPage;
    Qt::ApplicationState m_applicationState = Qt::ApplicationActive;
    QGridLayout *m_layout = nullptr;
    // The least room of the page stack's cell (see fitBannerRow).
    QSpacerItem *m_pageFloor = nullptr;
    AlertsWidget *m_alerts = nullptr;
    WSClient *m_client = nullptr;
    QuorvelSettings::Settings *m_settings = nullptr;
    QuorvelSettings::Parameters *m_parameters = nullptr;
    AppSystemTray *m_tray = nullptr;
    // Muted conversations and "Не беспокоить" of the signed-in account.
    QuietRules *m_quiet = nullptr;
    QStackedWidget *m_stack = nullptr;
    Wnd_Registration *m_registration = nullptr;
    Wnd_RegistrationCode *m_registrationCode = nullptr;
    ServerSelector *m_serverSelector = nullptr;
    ServerEditor *m_serverEditor = nullptr;
    Wnd_Auth *m_auth = nullptr;
    Wnd_ResetPwd *m_resetPassword = nullptr;
    QPointer<DoubleWidget> m_workspace;
    // The user the workspace was made for; another user never sees it.
    int m_workspaceUserId = 0;
    Calls::CallObjects *m_calls = nullptr;
    Calls::CallsDirector *m_callsDirector = nullptr;
    Calls::ChatCallsDirector *m_chatCallsDirector = nullptr;
    AudioInput *m_audioInput = nullptr;
    // The last ICE list the server link announced, for call objects made after it.
    QJsonObject m_lastIceServers;
    bool m_iceServersAnnounced = false;
    // The window asked to grow back to its minimum size after the window
    // system made it smaller; it asks once until a size that fits comes.
    bool m_growRequested = false;
};
