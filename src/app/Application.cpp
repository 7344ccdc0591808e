#include "Application.h"

#include "ApplicationFont.h"
#include "DesktopColourScheme.h"
#include "ImagePlugins.h"
#include "InactivityMonitor.h"
#include "Language.h"
#include "MainWindow.h"
#include "MutedPlaceholders.h"
#include "SafeFiles.h"
#include "SessionHandOver.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "SharedQmlEngine.h"
#include "SingleApplicationGuard.h"
#include "SingletoneRegistrar.h"
#include "StartupTrace.h"
#include "TerminationRequest.h"
#include "app_logging.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <unistd.h>

namespace {

const QString kTranslationsFolder = QStringLiteral(":/translations/");
const QString kWidgetsCatalogue = QStringLiteral("widgets_ru");

// The session handed over to this process, until the first run takes it.
SessionHandOver &handedOverSession()
{
    static SessionHandOver handOver;
    return handOver;
}

} // namespace

const QString Application::kGuardKey = SingleApplicationGuard::clientKey();

Application::Application()
    : Singletone<Application>(this, true)
{
    // The QML engine of the window's pages is made when the first of them
    // shows (the first window has none), as a child of this object.
    SharedQmlEngine::setOwner(this);
    // A client that updates itself keeps its relative paths ("webRTC.config",
    // "update") beside the executable, in the folder its user owns. One a
    // package manager installed keeps the folder it was started in: its
    // installation (/usr) is no place to work in, and its local call
    // server list is in /etc beside the policy (MainWindowCalls).
    if (QuorvelSettings::Settings::selfUpdateBuilt())
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    // The settings store is located by these two names: set them before its first use.
    QCoreApplication::setApplicationName(SharedDefaults::kProductName);
    QCoreApplication::setOrganizationName(SharedDefaults::kOrganisationDomain);
    QuorvelCommon::installApplicationFont();
    qApp->installEventFilter(new MutedPlaceholders(this));
    QuorvelCommon::StartupTrace::mark("fonts");
    installTranslator();
    // The colours the desktop asks for, unless the user chose otherwise.
    auto *colours = new DesktopColourScheme(
        DesktopColourScheme::choiceFromString(QuorvelSettings::Settings::getInstance()->getColourScheme()),
        this);
    colours->makeActive();
    QuorvelCommon::StartupTrace::mark("settings and translations");
    QuorvelCommon::StartupTrace::mark("application object");
}

Application::~Application()
{
    m_mainWindow.reset();
    m_monitor.reset();
    if (SharedQmlEngine::exists())
        delete SharedQmlEngine::engine();
    SharedQmlEngine::setOwner(nullptr);
}

QQmlEngine *Application::engine() const
{
    return SharedQmlEngine::engine();
}

void Application::takeHandedOverSession()
{
    handedOverSession() = SessionHandOver::takeFromEnvironment();
}

void Application::registerQmlType()
{
    SingletoneRegistrar::registerSingletone<Application>("Quorvel.App", 1, 0, "App");
}

QString Application::catalogueFor(const QString &language)
{
    switch (QuorvelCommon::Language::fromString(language)) {
    case QuorvelCommon::Language::Russian:
        return QStringLiteral("ru");
    case QuorvelCommon::Language::German:
        return QStringLiteral("de");
    case QuorvelCommon::Language::French:
        return QStringLiteral("fr");
    case QuorvelCommon::Language::English:
        break;
    }
    return QStringLiteral("en");
}

void Application::installTranslator()
{
    QuorvelSettings::Settings *settings = QuorvelSettings::Settings::getInstance();
    // The interface's language is the application's on the accessibility
    // bus too (Qt's bridge reports the default locale), where a screen
    // reader picks its voice by it; the system's may be another.
    QLocale::setDefault(QLocale(catalogueFor(settings->getLanguage())));
    auto *translator = new QTranslator(this);
    if (!translator->load(catalogueFor(settings->getLanguage()), kTranslationsFolder))
        qCInfo(lcApplication) << Q_FUNC_INFO << "no catalogue for" << settings->getLanguage();
    QCoreApplication::installTranslator(translator);

    if (QuorvelCommon::Language::fromString(settings->getLanguage()) != QuorvelCommon::Language::Russian)
        return;
    auto *widgets = new QTranslator(this);
    if (widgets->load(kWidgetsCatalogue, kTranslationsFolder))
        QCoreApplication::installTranslator(widgets);
}

void Application::removeTempFiles()
{
    QDir temp(QDir::tempPath());
    const QStringList names = temp.entryList({SharedDefaults::kProductName + QStringLiteral(".*")});
    for (const QString &name : names)
        temp.remove(name);
    // Folders of pasted pictures a crash left behind, our own only.
    const QFileInfoList folders
        = temp.entryInfoList({SharedDefaults::kProductName + QStringLiteral(".paste-*")},
                             QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        if (folder.ownerId() == ::getuid())
            QuorvelCommon::SafeFiles::shredFolder(folder.filePath());
    }
    // What a kill in the middle of a safe save left beside a settings or saved file.
    QuorvelCommon::SafeFiles::removeInterruptedSaves();
}

int Application::exec()
{
    // The session of the run this one replaced, for this run only.
    SessionHandOver handedOver = std::move(handedOverSession());
    // The guard comes first: a second start hands over to the running
    // instance before it builds anything heavy or touches shared files.
    SingleApplicationGuard guard(
        SingleApplicationGuard::scopedKey(kGuardKey, QuorvelSettings::Settings::getInstance()->fileName()));
    if (!guard.tryToRun()) {
        qCInfo(lcApplication) << Q_FUNC_INFO << "another instance runs; it was asked to show itself";
        return 0;
    }
    qCInfo(lcApplication) << Q_FUNC_INFO << "first instance: running";
    QuorvelCommon::StartupTrace::mark("single-instance guard");

    // SIGTERM ends the run as the tray's Quit does: what waits to be written
    // is written, and the guard's and the index's files go with it. It is
    // read in the event loop, where the window exists.
    TerminationRequest termination;
    MainWindow *window = openMainWindow();
    window->resumeHandedOverSession(std::move(handedOver));
    connect(&termination, &TerminationRequest::requested, window, &MainWindow::exitApplication);
    connect(&guard, &SingleApplicationGuard::raiseAndShine, window, &MainWindow::showForAnotherStart);
    // The installed version in this one's place: this run ends as a quit
    // does (its guard released), then main starts it, handing it the open
    // session so that it comes back signed in.
    SessionHandOver handOver;
    connect(window, &MainWindow::restartIntoInstalledRequested, this, [this, window, &handOver] {
        m_restartInstalled = true;
        handOver = window->sessionToHandOver();
        window->exitApplication();
    });

    // Test seam: quit by ourselves after the given number of milliseconds.
    bool quitAfterOk = false;
    const int quitAfter = qEnvironmentVariableIntValue("QUORVEL_QUIT_AFTER_MS", &quitAfterOk);
    if (quitAfterOk && quitAfter >= 0)
        QTimer::singleShot(quitAfter, this, &QCoreApplication::quit);

    const int result = QApplication::exec();
    if (!m_restartInstalled)
        return result;
    if (handOver.isValid() && !handOver.passOnExec())
        qCWarning(lcApplication)
            << "the open session could not be handed over: the new version asks for the password";
    return kRestartInstalledCode;
}

MainWindow *Application::openMainWindow()
{
    removeTempFiles();
    QuorvelCommon::StartupTrace::mark("temporary files removed");

    m_mainWindow = std::make_unique<MainWindow>();
    MainWindow *window = m_mainWindow.get();
    connect(window, &MainWindow::sessionStarted, this, &Application::startInactivityMonitoring);
    connect(window, &MainWindow::settingsChanged, this, &Application::startInactivityMonitoring);
    connect(window, &MainWindow::sessionLocked, this, &Application::stopInactivityMonitoring);
    // The first picture of the window, whichever of its parts paints first.
    if (lcStartup().isInfoEnabled())
        connect(window, &MainWindow::firstPainted, this,
                [] { QuorvelCommon::StartupTrace::mark("first paint of the main window"); });
    // The window's own pictures are read; the sign-in pages' icons are read
    // after its first paint.
    QuorvelApp::ImagePlugins::startLoading();
    window->show();
    QuorvelCommon::StartupTrace::mark("main window shown");
    return window;
}

void Application::startInactivityMonitoring()
{
    auto monitor = std::make_unique<InactivityMonitor>(QuorvelSettings::Settings::getInstance());
    if (m_mainWindow)
        connect(monitor.get(), &InactivityMonitor::triggered, m_mainWindow.get(), &MainWindow::makeCollapse);
    stopInactivityMonitoring();
    m_monitor = std::move(monitor);
}

void Application::stopInactivityMonitoring()
{
    if (!m_monitor)
        return;
    // The lock this leads to usually comes from the monitor's own signal:
    // silence it now and delete it once that signal has returned.
    InactivityMonitor *monitor = m_monitor.release();
    monitor->disconnect();
    monitor->deleteLater();
}

#include "moc_Application.cpp"
