// Memory across sessions: signs in as the demo administrator (alice) against
// quorvel-testserver --demo in its own process, visits Notes and
// Administration (the sections whose pages are QML on the shared engine),
// signs out, and does it again, in the client's real main window in this
// process. The update check the program makes once, 15 s after the server's
// greeting, is waited for on the login page first. Prints the resident
// memory after the first sign-out and after every tenth, and the growth per
// cycle from the eleventh on, beside the goal: a session leaves nothing
// behind that adds up (at most 32 KiB a cycle; the pictures each session's
// pages drew, kept by Qt's software renderer, made it about 150 KiB, and
// those its buttons drew, kept by Qt's pixmap cache, about 90).
//
//   bench_sessions [--cycles N] [--server PATH]
//
// The platform is the environment's (QT_QPA_PLATFORM; offscreen works).
// The server is built only in a tree with tests (see bench_interactions).

#include "AppSectionController.h"
#include "AppSectionInfo.h"
#include "Application.h"
#include "DemoServer.h"
#include "DoubleWidget.h"
#include "MainWindow.h"
#include "ProcessSetup.h"
#include "Settings.h"
#include "Updater.h"
#include "WSClient.h"
#include "Wnd_Auth.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

constexpr int kWaitMs = 120000;
// The sections visited each time: Administration and Notes, in the order of the bar.
constexpr int kAdministration = 2;
constexpr int kNotes = 4;
constexpr double kGoalKiBPerCycle = 32;
// The update check starts 15 s after the server's greeting.
constexpr int kUpdateCheckWaitMs = 30000;

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB"))
                                              .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : -1;
}

bool waitFor(const std::function<bool()> &done, int ms = kWaitMs)
{
    return QTest::qWaitFor(done, ms);
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // A home of its own: the client's settings and files start empty.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QuorvelApp::ProcessSetup::beforeApplication();
    QApplication app(argc, argv);
    QuorvelApp::ProcessSetup::afterApplication();

    QCommandLineParser options;
    options.addOptions({{QStringLiteral("cycles"), QString(), QStringLiteral("n"), QStringLiteral("50")},
                        {QStringLiteral("server"), QString(), QStringLiteral("path")}});
    options.process(app);
    const int cycles = qMax(1, options.value(QStringLiteral("cycles")).toInt());
    DemoServer server;
    QString error;
    if (!server.start(options.value(QStringLiteral("server")), &error)) {
        say(QStringLiteral("error\t") + error);
        return 1;
    }
    int result = 0;
    {
        Application application;
        server.enterInto(*QuorvelSettings::Settings::getInstance());
        MainWindow *window = application.openMainWindow();
        QDir::setCurrent(home.path());
        if (!waitFor([&] { return window->currentPage() == window->authPage(); })) {
            say(QStringLiteral("error\tno login page"));
            return 1;
        }
        say(QStringLiteral("info\tplatform %1, %2 cycles of sign-in, Administration, Notes, sign-out")
                .arg(QGuiApplication::platformName())
                .arg(cycles));
        say(QStringLiteral("rss\tat the login page\t%1 MiB").arg(residentMiB(), 0, 'f', 1));
        // What the program does once, some seconds after the server's greeting
        // (the update check: its thread, network access and TLS, about 4 MiB),
        // is done before the first cycle, not counted as the sessions' growth.
        bool checking = false;
        const bool checked = waitFor(
            [&] {
                const Updater *updater = window->findChild<Updater *>();
                if (updater && updater->state() == Updater::Checking)
                    checking = true;
                return updater
                    && (updater->state() == Updater::Ready
                        || (checking && updater->state() == Updater::Idle));
            },
            kUpdateCheckWaitMs);
        say(checked ? QStringLiteral("rss\tafter the update check\t%1 MiB").arg(residentMiB(), 0, 'f', 1)
                    : QStringLiteral("info\tno update check on the login page"));
        double atTen = -1;
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            Q_EMIT window->authPage()->loginData(QStringLiteral("alice"), QStringLiteral("alice-demo"));
            if (!waitFor([&] {
                    return window->workspace() && window->currentPage() == window->workspace()
                        && window->sessionState() == MainWindow::SessionStarted;
                })) {
                say(QStringLiteral("error\tcycle %1: no workspace").arg(cycle));
                result = 1;
                break;
            }
            QPointer<DoubleWidget> workspace = window->workspace();
            AppSectionController *controller = workspace->controller();
            for (const int section : {kAdministration, kNotes}) {
                controller->setCurrent(controller->infos().at(section)->id());
                // Its pages build and the server's answers come.
                QTest::qWait(400);
            }
            WSClient::getInstance()->proceedLogout();
            if (!waitFor([&] { return window->currentPage() == window->authPage(); }) || !waitFor([&] {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    return workspace.isNull();
                })) {
                say(QStringLiteral("error\tcycle %1: the sign-out did not end the workspace").arg(cycle));
                result = 1;
                break;
            }
            QTest::qWait(100);
            if (cycle == 1 || cycle % 10 == 0 || cycle == cycles) {
                const double rss = residentMiB();
                say(QStringLiteral("rss\tafter %1 cycles\t%2 MiB").arg(cycle).arg(rss, 0, 'f', 1));
                if (cycle == 10)
                    atTen = rss;
                if (cycle == cycles && atTen > 0 && cycles > 10) {
                    const double growth = (rss - atTen) * 1024.0 / (cycles - 10);
                    say(QStringLiteral("growth\tper cycle, cycles 11 to %1\t%2 KiB\tgoal <= %3 KiB: %4")
                            .arg(cycles)
                            .arg(growth, 0, 'f', 0)
                            .arg(kGoalKiBPerCycle, 0, 'f', 0)
                            .arg(growth <= kGoalKiBPerCycle ? QStringLiteral("met")
                                                            : QStringLiteral("MISSED")));
                }
            }
        }
    }
    return result;
}
