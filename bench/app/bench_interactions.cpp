// What a person feels in the real window: signs in as the demo administrator
// (alice) against quorvel-testserver --demo in its own process, drives the
// client's real main window in this process with input events sent through
// the window (QTest), and times each interaction from its input event until
// the window has settled (see InteractionMeter.h for the exact rule):
//   - signing in (the click on "Вход" until the workspace settled; its
//     longest delivery is the sign-in stall),
//   - each section switch by a click on the navigation bar, first visit and
//     later visits (Chats is current after sign-in: later visits only);
//     Administration's probe is its load's notice shown whole, and each run
//     says when that notice, which closes itself, had gone,
//   - opening the demo chat "Демо-команда" and the 3,000-message dialog with
//     carol (first and later opens),
//   - 50 wheel steps up at the top of the dialog's history (older pages
//     load), with the GUI thread's processor time per page received; a
//     step goes to the widget under the pointer, then up its parents, as
//     Qt delivers a wheel,
//   - pasting 20,000 characters into the editor (Ctrl+V; under X the
//     clipboard belongs to another process, as after a copy elsewhere),
//   - sending a message (Return) until its own bubble shows,
//   - pressing Call in the dialog with carol until the call window has
//     painted (the first call of the process, then later ones; each hung
//     up with the window's own button); its settled figure also counts the
//     paint of the security code, which a call may show after the window:
//     the summary gives the window's first paint and the code's apart,
//   - 30 s in which nobody does anything, signed in with unread messages and
//     the demo chat open (caret blinking): the GUI thread's wake-ups per
//     second, its and the process's CPU, and what it delivered,
//   - a 256 MiB file sent in the demo chat with the paperclip and saved
//     back with a double-click on its row (the bench answers the file
//     dialogs), with the longest stall of the event loop (the largest gap
//     of a 1 ms timer) in the upload, the download and the save.
// Each run is a fresh client process (its own HOME) against one server, so
// first visits are first visits; the summary gives min / median / max over
// the runs beside the goal of 100 ms.
//
//   bench_interactions [--runs N] [--platform xvfb|offscreen] [--server PATH]
//                      [--file-mib M] [--visits K] [--quiet MS] [--keep-logs] [--trace]
//                      [--qml-cache warm|cold] [--conversations-only] [--idle-seconds S]
//                      [--calls N] [--calls-only] [--first-visits-only] [--visit-wait MS]
//                      [--screenshots DIR] [--count-announcements]
//
// --conversations-only times sign-in and the opens of the two conversations
// alone (no section visits, wheel, paste, send or file), for work on them.
// --first-visits-only signs in and visits each section once, nothing else;
// after the walk it says where the resident memory is (the main heap, the
// other threads' heaps, the mapped Qt, libcrypto and program files), how much
// the allocator holds in free chunks, and the resident memory once it gave
// its free pages back (malloc_trim, done by the bench only).
// --visit-wait MS: idle time after the sign-in has settled before the first
// visits (0: at once), as a person who reads the chats first.
// What the window says to a screen reader is a see-through pixel at its
// corner, shown a quarter of a second after what it says (an opening, a
// section's visit): its paint changes nothing a person sees and is not
// counted (--count-announcements counts it).
// --screenshots DIR: the window after each first visit, as run<N>-<section>.png,
// after the first opening of the demo chat and of the dialog (run<N>-demo-chat.png,
// run<N>-dialog.png),
// and the call window as the X server shows it once each call has settled,
// as run<N>-call<K>.png.
// --calls N: calls made after the conversations are opened (3: the first and
// two later ones; 0: none); --calls-only signs in, opens the dialog with
// carol and calls, nothing else. A call is pressed after the sign-in has
// settled and the window has been idle for --call-wait ms (3000), as a person
// would: what the program does ahead in that time counts as done.
//
// The server is built only in a tree with tests: configure the release tree
// with -DQUORVEL_BUILD_TESTS=ON (scripts/run does) and build the target
// quorvel-testserver; by default it is looked for beside this program
// (../../tests/support/quorvel-testserver), like bench_files does.

#include "AppSectionPanel.h"
#include "AppSystemTray.h"
#include "Application.h"
#include "CallWidget.h"
#include "ChatView.h"
#include "ContactListWidgetV2.h"
#include "DoubleWidget.h"
#include "InteractionMeter.h"
#include "MainWindow.h"
#include "ProcessSetup.h"
#include "SecurityCodeView.h"
#include "Settings.h"
#include "TextBubble.h"
#include "UserPrompt.h"
#include "WSClient.h"
#include "Wnd_Auth.h"
#include "ZKClickableFrame.h"
#include "ZKElidedLabel.h"
#include "ZKTextEdit.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kGoalMs = 100;
constexpr int kInteractionTimeoutMs = 30000;
// The platform's usual caret blink, for the idle measure.
constexpr int kCaretFlashMs = 1000;
constexpr int kPasteLength = 20000;
constexpr int kWheelSteps = 50;
const QString kDemoChat = QStringLiteral("Демо-команда");
const QString kCarol = QStringLiteral("Карина Смирнова");

// Profiles one interaction alone: under `perf record --control
// fifo:CTL,ACK`, with QUORVEL_BENCH_PERF_CTL=CTL, QUORVEL_BENCH_PERF_ACK=ACK
// and QUORVEL_BENCH_PERF_ONLY naming (part of) the interaction's label in the
// environment, the events are enabled from its input to its settling only.
class PerfWindow
{
public:
    explicit PerfWindow(const QString &label)
    {
        const QByteArray only = qgetenv("QUORVEL_BENCH_PERF_ONLY");
        if (only.isEmpty() || !label.contains(QString::fromUtf8(only)))
            return;
        m_active = command("enable");
    }
    ~PerfWindow()
    {
        if (m_active)
            command("disable");
    }

private:
    static bool command(const char *what)
    {
        const QByteArray control = qgetenv("QUORVEL_BENCH_PERF_CTL");
        const QByteArray ack = qgetenv("QUORVEL_BENCH_PERF_ACK");
        if (control.isEmpty() || ack.isEmpty())
            return false;
        const int out = ::open(control.constData(), O_WRONLY);
        if (out < 0)
            return false;
        const QByteArray line = QByteArray(what) + '\n';
        const bool written = ::write(out, line.constData(), size_t(line.size())) == line.size();
        ::close(out);
        const int in = ::open(ack.constData(), O_RDONLY);
        if (in >= 0) {
            char answer[16];
            (void)::read(in, answer, sizeof answer);
            ::close(in);
        }
        return written;
    }

    bool m_active = false;
};

struct Section
{
    const char *name;
    QStringList titles; // the entry's title in Russian and English
};

const std::vector<Section> &sections()
{
    static const std::vector<Section> list {
        {"Contacts", {QStringLiteral("Контакты"), QStringLiteral("Contacts")}},
        {"Chats", {QStringLiteral("Чаты"), QStringLiteral("Chats")}},
        {"Administration",
         {QStringLiteral("Админ"), QStringLiteral("Admin"), QStringLiteral("Администрирование"),
          QStringLiteral("Administration")}},
        {"Files", {QStringLiteral("Файлы"), QStringLiteral("Files")}},
        {"Notes", {QStringLiteral("Заметки"), QStringLiteral("Notes")}},
        {"Settings", {QStringLiteral("Настройки"), QStringLiteral("Settings")}},
    };
    return list;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void note(const QString &line)
{
    std::fprintf(stderr, "bench: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// ---------------------------------------------------------------- the child

// The text of the paste: 20,000 characters of sentences and line breaks.
QString pasteText()
{
    const QString sentence = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. The "
                                            "quick brown fox jumps over the lazy dog. ");
    QString text;
    while (text.size() < kPasteLength) {
        text += sentence;
        if (text.size() % 7 == 0)
            text += QLatin1Char('\n');
    }
    text.truncate(kPasteLength);
    return text;
}

// Under X a person pastes what another program holds: this process (started
// with --clipboard-owner) takes the clipboard, says "ready" and serves it
// until it is stopped.
int runClipboardOwner(int argc, char **argv)
{
    QApplication app(argc, argv);
    QGuiApplication::clipboard()->setText(pasteText());
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

// Answers the client's file dialogs and questions as the user of the bench.
class BenchPrompt : public UserPrompt::Answerer
{
public:
    QString openPath;
    QString savePath;
    std::function<void()> onOpenOffered; // the question after a save

    int answer(const UserPrompt::Request &request) override
    {
        note(QStringLiteral("prompt: %1 / %2").arg(request.title, request.text));
        // "Открыть файл сейчас?" after a save: no.
        if (request.kind == UserPrompt::Kind::Question && request.buttons.size() == 2) {
            if (onOpenOffered)
                onOpenOffered();
            return 1;
        }
        return -1;
    }
    QString chooseFile(const UserPrompt::Request &request) override
    {
        if (request.kind == UserPrompt::Kind::OpenFile)
            return openPath;
        if (request.kind == UserPrompt::Kind::SaveFile)
            return savePath;
        return QString();
    }
};

template<typename T> T *visibleChild(QWidget *root, const std::function<bool(T *)> &accept = {})
{
    const QList<T *> found = root->findChildren<T *>();
    for (T *candidate : found) {
        if (candidate->isVisible() && (!accept || accept(candidate)))
            return candidate;
    }
    return nullptr;
}

QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        found << itemsNamed(child, name);
    }
    return found;
}

class Child
{
public:
    Child(bench::MeteredApplication &app, const QCommandLineParser &options)
        : m_app(app)
        , m_run(options.value(QStringLiteral("run")).toInt())
        , m_visits(options.value(QStringLiteral("visits")).toInt())
        , m_fileMiB(options.value(QStringLiteral("file-mib")).toInt())
        , m_idleSeconds(options.value(QStringLiteral("idle-seconds")).toInt())
        , m_address(options.value(QStringLiteral("address")))
        , m_conversationsOnly(options.isSet(QStringLiteral("conversations-only")))
        , m_calls(options.value(QStringLiteral("calls")).toInt())
        , m_callsOnly(options.isSet(QStringLiteral("calls-only")))
        , m_callWaitMs(options.value(QStringLiteral("call-wait")).toInt())
        , m_firstVisitsOnly(options.isSet(QStringLiteral("first-visits-only")))
        , m_visitWaitMs(options.value(QStringLiteral("visit-wait")).toInt())
        , m_screenshots(options.value(QStringLiteral("screenshots")))
    {
    }

    int run()
    {
        QuorvelSettings::Settings *settings = QuorvelSettings::Settings::getInstance();
        settings->addServer(m_address);
        settings->setLastConnectedServer(QStringLiteral("wss://") + m_address);
        UserPrompt::setAnswerer(&m_prompt);

        m_window = m_application.openMainWindow();
        if (!QTest::qWaitForWindowExposed(m_window, 20000))
            return fail(QStringLiteral("the main window was not exposed"));
        say(QStringLiteral("info\twindow\t%1x%2, platform %3")
                .arg(m_window->width())
                .arg(m_window->height())
                .arg(QGuiApplication::platformName()));
        if (!m_app.waitFor([&] { return m_window->currentPage() == m_window->authPage(); }, 60000))
            return fail(QStringLiteral("no login page within 60 s (is the server at %1 up?)").arg(m_address));
        m_app.idle(500);

        if (!signIn())
            return 1;
        if (m_callsOnly) {
            if (!open(kCarol, QStringLiteral("open the 3,000-message dialog, first time")))
                return 1;
            return callPeer() ? 0 : 1;
        }
        if (!m_conversationsOnly && !switchSections())
            return 1;
        if (m_firstVisitsOnly)
            return 0;
        if (!openConversations())
            return 1;
        if (m_calls > 0 && !callPeer())
            return 1;
        if (m_conversationsOnly)
            return 0;
        if (!wheelAtTheTop())
            return 1;
        if (!paste())
            return 1;
        if (!send())
            return 1;
        if (m_idleSeconds > 0 && !idleSignedIn())
            return 1;
        if (m_fileMiB > 0 && !transfer())
            return 1;
        return 0;
    }

private:
    int fail(const QString &what)
    {
        note(QStringLiteral("error: ") + what);
        say(QStringLiteral("error\t%1").arg(what));
        return 1;
    }

    QWindow *window() const { return m_window->windowHandle(); }

    QPoint windowPoint(QWidget *widget, QPoint local) const { return widget->mapTo(m_window, local); }

    void report(const QString &name, const bench::Interaction &figures)
    {
        // In the log too: with --trace, the deliveries above it are this interaction's.
        note(QStringLiteral("%1: settled after %2 ms").arg(name).arg(figures.settledMs, 0, 'f', 1));
        say(QStringLiteral("sample\t%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\t%10")
                .arg(name)
                .arg(figures.settledMs, 0, 'f', 1)
                .arg(figures.firstPaintMs, 0, 'f', 1)
                .arg(figures.probeMs, 0, 'f', 1)
                .arg(figures.longestMs, 0, 'f', 1)
                .arg(figures.cpuMs, 0, 'f', 1)
                .arg(figures.timedOut ? 1 : 0)
                .arg(figures.longestWhat)
                .arg(figures.heaviestCpuMs, 0, 'f', 1)
                .arg(figures.heaviestCpuWhat));
    }

    // Settles the window after work the bench does untimed.
    void settle()
    {
        m_app.begin();
        m_app.waitSettled(kInteractionTimeoutMs);
    }

    void click(QWidget *widget, QPoint local = QPoint())
    {
        if (local.isNull())
            local = widget->rect().center();
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, windowPoint(widget, local));
    }

    bool signIn()
    {
        Wnd_Auth *page = m_window->authPage();
        auto *login = page->findChild<QLineEdit *>(QStringLiteral("loginEdit"));
        auto *password = page->findChild<QLineEdit *>(QStringLiteral("passwdEdit"));
        auto *button = page->findChild<QPushButton *>(QStringLiteral("entranceButton"));
        if (!login || !password || !button)
            return fail(QStringLiteral("the login page has no login, password or entrance button")), false;
        QTest::keyClicks(login, QStringLiteral("alice"));
        QTest::keyClicks(password, QStringLiteral("alice-demo"));
        settle();

        m_app.begin([this] {
            DoubleWidget *workspace = m_window->workspace();
            if (!workspace || m_window->currentPage() != workspace)
                return false;
            m_app.ignoreWidget(workspace->panel());
            return true;
        });
        bench::Interaction figures;
        {
            PerfWindow perf(QStringLiteral("sign-in"));
            click(button);
            figures = m_app.waitSettled(120000);
        }
        report(QStringLiteral("sign-in (click to workspace settled)"), figures);
        if (!m_window->workspace() || m_window->currentPage() != m_window->workspace())
            return fail(QStringLiteral("no workspace after signing in")), false;
        m_app.ignoreWidget(m_window->workspace()->panel());
        say(QStringLiteral("stall\tsign-in (click to the workspace painted)\t%1\tpainted after %2 ms; %3")
                .arg(figures.longestUntilProbeMs, 0, 'f', 1)
                .arg(figures.probeMs, 0, 'f', 0)
                .arg(figures.longestUntilProbeWhat));
        say(QStringLiteral("stall\tsign-in, GUI CPU of its heaviest delivery\t%1\t%2")
                .arg(figures.heaviestCpuMs, 0, 'f', 1)
                .arg(figures.heaviestCpuWhat));
        m_app.watchSocket(WSClient::getInstance()->findChild<QWebSocket *>());
        // The navigation bar's entries take their widths.
        m_app.idle(600);
        settle();
        return true;
    }

    QQuickItem *sectionEntry(const Section &section) const
    {
        AppSectionPanel *panel = m_window->workspace()->panel();
        for (QQuickItem *entry : itemsNamed(panel->rootObject(), QStringLiteral("sectionEntry"))) {
            const QList<QQuickItem *> titles = itemsNamed(entry, QStringLiteral("sectionTitle"));
            if (!titles.isEmpty() && section.titles.contains(titles.first()->property("text").toString()))
                return entry;
        }
        return nullptr;
    }

    // The success pop-up of Administration's page on show.
    QObject *adminNotice() const
    {
        for (QQuickWidget *page : m_window->findChildren<QQuickWidget *>()) {
            if (!page->isVisible() || !page->rootObject())
                continue;
            if (QObject *notice = page->rootObject()->findChild<QObject *>(QStringLiteral("okPopup")))
                return notice;
        }
        return nullptr;
    }

    bool switchTo(const Section &section, const QString &label)
    {
        QQuickItem *entry = sectionEntry(section);
        if (!entry || !entry->isVisible())
            return fail(QStringLiteral("no entry for %1 in the navigation bar").arg(section.name)), false;
        AppSectionPanel *panel = m_window->workspace()->panel();
        const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
        // Administration tells every load's success in a pop-up on its page:
        // the probe holds once that notice shows whole.
        const bool admin = qstrcmp(section.name, "Administration") == 0;
        if (admin)
            m_app.begin([this] {
                QObject *notice = adminNotice();
                return notice && notice->property("opened").toBool();
            });
        else
            m_app.begin();
        bench::Interaction figures;
        {
            PerfWindow perf(label);
            click(panel, centre.toPoint());
            figures = m_app.waitSettled(kInteractionTimeoutMs);
        }
        if (!entry->property("current").toBool())
            return fail(QStringLiteral("the click did not make %1 current").arg(section.name)), false;
        report(label, figures);
        if (admin) {
            // The notice closes itself; when after the click it has gone
            // (by then at the latest, when it went before the settle).
            const bool gone = m_app.waitFor(
                [this] {
                    QObject *notice = adminNotice();
                    return notice && !notice->property("visible").toBool();
                },
                3000);
            say(QStringLiteral(
                    "info\t%1\tthe load's notice shown whole after %2 ms, gone after %3 ms (settled "
                    "%4 ms)")
                    .arg(label)
                    .arg(figures.probeMs, 0, 'f', 1)
                    .arg(gone ? QString::number(m_app.sinceBeginMs(), 'f', 1) : QStringLiteral("-"))
                    .arg(figures.settledMs, 0, 'f', 1));
        }
        say(QStringLiteral("stall\t%1, GUI CPU of its heaviest delivery\t%2\t%3")
                .arg(label)
                .arg(figures.heaviestCpuMs, 0, 'f', 1)
                .arg(figures.heaviestCpuWhat));
        return true;
    }

    const Section &section(const char *name) const
    {
        for (const Section &each : sections()) {
            if (qstrcmp(each.name, name) == 0)
                return each;
        }
        Q_UNREACHABLE();
    }

    bool switchSections()
    {
        if (m_visitWaitMs > 0) {
            // What the window builds ahead meanwhile must not hold it.
            StallMeter stalls(m_app);
            stalls.start();
            m_app.begin();
            m_app.idle(m_visitWaitMs);
            const bench::Interaction idle = m_app.current();
            say(QStringLiteral("stall\tidle after signing in (%1 ms: what is built ahead)\t%2\tits heaviest "
                               "delivery %3 ms of GUI CPU (%4)")
                    .arg(m_visitWaitMs)
                    .arg(stalls.stopMs(), 0, 'f', 1)
                    .arg(idle.heaviestCpuMs, 0, 'f', 1)
                    .arg(idle.heaviestCpuWhat));
            settle();
        }
        sayResident(QStringLiteral("signed in, before the first visits"));
        // First visits, in the order of the bar; Chats is current after sign-in.
        for (const char *name : {"Contacts", "Administration", "Files", "Notes", "Settings"}) {
            if (!switchTo(section(name), QStringLiteral("switch to %1, first visit").arg(name)))
                return false;
            sayResident(QStringLiteral("after the first visit of %1").arg(QLatin1String(name)));
            if (!m_screenshots.isEmpty())
                m_window->grab().save(
                    QStringLiteral("%1/run%2-%3.png").arg(m_screenshots).arg(m_run).arg(QLatin1String(name)));
        }
        for (int visit = 0; visit < (m_firstVisitsOnly ? 0 : m_visits); ++visit) {
            for (const Section &each : sections()) {
                if (!switchTo(each, QStringLiteral("switch to %1, later visit").arg(each.name)))
                    return false;
            }
        }
        m_app.idle(2000);
        sayResident(QStringLiteral("2 s after the walk through the sections"));
        sayLargestMappings(12);
        saySplit();
        sayFreeHeapKept();
        return true;
    }

    // Where the resident memory is: the heap of the main thread, the other
    // threads' heaps (the allocator's arenas), other memory of our own
    // (threads' stacks, the script engine, pictures), and the mapped files:
    // Qt, libcrypto, the program with the modules beside it, the rest.
    void saySplit()
    {
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        if (!smaps.open(QIODevice::ReadOnly))
            return;
        constexpr quint64 kArenaSize = quint64(64) << 20;
        const QString programDir = QCoreApplication::applicationDirPath();
        std::map<QString, double> parts;
        QString part;
        for (const QByteArray &line : smaps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 5 && fields.at(0).contains('-') && !fields.at(0).endsWith(':')) {
                const QList<QByteArray> range = fields.at(0).split('-');
                const quint64 low = range.at(0).toULongLong(nullptr, 16);
                const quint64 size = range.at(1).toULongLong(nullptr, 16) - low;
                const QString name = fields.size() >= 6 ? QString::fromUtf8(fields.at(5)) : QString();
                if (name == QLatin1String("[heap]"))
                    part = QStringLiteral("heap");
                else if (name.isEmpty())
                    part = low % kArenaSize == 0 && size <= kArenaSize
                        ? QStringLiteral("other threads' heaps")
                        : QStringLiteral("other own memory");
                else if (!name.startsWith(QLatin1Char('/')))
                    part = QStringLiteral("other own memory");
                else if (name.contains(QLatin1String("libQt5")))
                    part = QStringLiteral("files: Qt");
                else if (name.contains(QLatin1String("libcrypto")))
                    part = QStringLiteral("files: libcrypto");
                else if (name.startsWith(programDir) || name.contains(QLatin1String("quorvel")))
                    part = QStringLiteral("files: the program");
                else
                    part = QStringLiteral("files: other");
            } else if (line.startsWith("Rss:") && fields.size() >= 2) {
                parts[part] += fields.at(1).toDouble() / 1024;
            }
        }
        QStringList text;
        for (const auto &each : parts)
            text << QStringLiteral("%1 %2").arg(each.first).arg(each.second, 0, 'f', 1);
        say(QStringLiteral("info\tresident split (MiB)\t%1").arg(text.join(QStringLiteral(", "))));
    }

    // What the allocator keeps freed in its arenas: handed back here, after
    // everything else was measured, and the resident memory read again.
    void sayFreeHeapKept()
    {
#if defined(__GLIBC__)
        char *info = nullptr;
        size_t length = 0;
        if (FILE *stream = open_memstream(&info, &length)) {
            malloc_info(0, stream);
            std::fclose(stream);
            const QString xml = QString::fromUtf8(info, int(length));
            std::free(info);
            const int arenas = xml.count(QStringLiteral("<heap nr="));
            // The totals of all arenas come last: free chunks, small and large.
            double freeBytes = 0;
            for (const char *type : {"fast", "rest"}) {
                QRegularExpressionMatchIterator each
                    = QRegularExpression(QStringLiteral("<total type=\"%1\" count=\"\\d+\" size=\"(\\d+)\"")
                                             .arg(QLatin1String(type)))
                          .globalMatch(xml);
                QRegularExpressionMatch last;
                while (each.hasNext())
                    last = each.next();
                freeBytes += last.hasMatch() ? last.captured(1).toDouble() : 0;
            }
            say(QStringLiteral("info\tallocator\t%1 arenas, %2 MiB in free chunks")
                    .arg(arenas)
                    .arg(freeBytes / (1 << 20), 0, 'f', 1));
        }
        malloc_trim(0);
        sayResident(QStringLiteral("once the allocator gave its free pages back (malloc_trim)"));
#endif
    }

    // The files (and heaps) that hold the most of the resident memory.
    void sayLargestMappings(int count)
    {
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        if (!smaps.open(QIODevice::ReadOnly))
            return;
        std::map<QString, double> byName;
        QString name;
        for (const QByteArray &line : smaps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 5 && fields.at(0).contains('-') && !line.startsWith("Rss")
                && !fields.at(0).endsWith(':'))
                name = fields.size() >= 6 ? QString::fromUtf8(fields.at(5)) : QStringLiteral("[anonymous]");
            else if (line.startsWith("Rss:") && fields.size() >= 2)
                byName[name] += fields.at(1).toDouble() / 1024;
        }
        std::vector<std::pair<double, QString>> sorted;
        for (const auto &each : byName)
            sorted.emplace_back(each.second, each.first);
        std::sort(sorted.rbegin(), sorted.rend());
        for (int i = 0; i < count && i < int(sorted.size()); ++i)
            say(QStringLiteral("info\tresident in\t%1 MiB %2")
                    .arg(sorted[size_t(i)].first, 0, 'f', 1)
                    .arg(sorted[size_t(i)].second));
    }

    // The process's resident memory (VmRSS), and how much of it is the heap
    // and other memory of its own (RssAnon) rather than mapped files.
    void sayResident(const QString &when)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return;
        const QString text = QString::fromLatin1(status.readAll());
        const auto kib = [&text](const char *field) {
            const QRegularExpressionMatch match
                = QRegularExpression(QLatin1String(field) + QStringLiteral(":\\s+(\\d+) kB")).match(text);
            return match.hasMatch() ? match.captured(1).toDouble() / 1024 : -1.0;
        };
        say(QStringLiteral("info\tresident %1\t%2 MiB (own memory %3 MiB, mapped files %4 MiB)")
                .arg(when)
                .arg(kib("VmRSS"), 0, 'f', 1)
                .arg(kib("RssAnon"), 0, 'f', 1)
                .arg(kib("RssFile"), 0, 'f', 1));
    }

    ContactListWidgetV2 *contactList() const
    {
        return visibleChild<ContactListWidgetV2>(m_window);
    }

    QModelIndex rowNamed(QAbstractItemModel *model, const QString &name, const QModelIndex &parent = {}) const
    {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data(Qt::DisplayRole).toString() == name)
                return index;
            const QModelIndex inner = rowNamed(model, name, index);
            if (inner.isValid())
                return inner;
        }
        return {};
    }

    bool conversationShown(const QString &name) const
    {
        return visibleChild<QLabel>(m_window,
                                    [&](QLabel *label) {
                                        return (label->objectName() == QLatin1String("chat_name")
                                                || label->objectName() == QLatin1String("un"))
                                            && label->text() == name;
                                    })
            != nullptr;
    }

    bool open(const QString &name, const QString &label)
    {
        ContactListWidgetV2 *list = contactList();
        if (!list)
            return fail(QStringLiteral("no contact list on screen")), false;
        QListView *view = list->listView();
        const QModelIndex index = rowNamed(view->model(), name);
        if (!index.isValid())
            return fail(QStringLiteral("no row \"%1\" in the list").arg(name)), false;
        view->scrollTo(index);
        settle();
        const QRect rect = view->visualRect(index);
        m_app.begin([this, name] { return conversationShown(name); });
        click(view->viewport(), rect.center());
        const bench::Interaction figures = m_app.waitSettled(kInteractionTimeoutMs);
        if (!conversationShown(name))
            return fail(QStringLiteral("\"%1\" did not open").arg(name)), false;
        report(label, figures);
        return true;
    }

    // The window as it is now, as run<N>-<name>.png, when asked for.
    void shoot(const QString &name)
    {
        if (!m_screenshots.isEmpty())
            m_window->grab().save(QStringLiteral("%1/run%2-%3.png").arg(m_screenshots).arg(m_run).arg(name));
    }

    bool openConversations()
    {
        if (!switchTo(section("Chats"), QStringLiteral("switch to Chats, later visit")))
            return false;
        if (!open(kDemoChat, QStringLiteral("open the demo chat, first time")))
            return false;
        shoot(QStringLiteral("demo-chat"));
        if (!open(kCarol, QStringLiteral("open the 3,000-message dialog, first time")))
            return false;
        shoot(QStringLiteral("dialog"));
        for (int visit = 0; visit < m_visits; ++visit) {
            if (!open(kDemoChat, QStringLiteral("open the demo chat again"))
                || !open(kCarol, QStringLiteral("open the 3,000-message dialog again")))
                return false;
        }
        return true;
    }

    ChatView *historyView() const
    {
        return visibleChild<ChatView>(m_window);
    }

    // Notes the call window's first paint after it was armed.
    class PaintWatch : public QObject
    {
    public:
        bool painted = false;
        // When the first paint came on the clock given (ms; -1: none yet).
        const QElapsedTimer *clock = nullptr;
        double paintedAtMs = -1;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && static_cast<QWidget *>(watched)->isVisible()) {
                if (!painted && clock && clock->isValid())
                    paintedAtMs = double(clock->nsecsElapsed()) / 1e6;
                painted = true;
            }
            return false;
        }
    };

    static Calls::CallWidget *callWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<Calls::CallWidget *>(widget))
                return window;
        return nullptr;
    }

    // Call in the open dialog (carol's): from the press on the call button
    // until the call window has painted; then hung up with its own button.
    bool callPeer()
    {
        for (int call = 0; call < m_calls; ++call) {
            QWidget *button = visibleChild<QWidget>(
                m_window, [](QWidget *widget) { return widget->objectName() == QLatin1String("call_btn"); });
            Calls::CallWidget *window = callWindow();
            if (!button || !window)
                return fail(QStringLiteral("no call button on screen or no call window")), false;
            settle();
            // A person presses Call a few seconds after the window settled.
            m_app.idle(m_callWaitMs);
            PaintWatch watch;
            const QList<QWidget *> painted = window->findChildren<QWidget *>() << window;
            for (QWidget *widget : painted)
                widget->installEventFilter(&watch);
            m_app.begin([&watch] { return watch.painted; });
            bench::Interaction figures;
            QElapsedTimer sincePress;
            // The security code is computed aside and fills its place after
            // the window's first picture (at once when an earlier call knew
            // it): its first paint on screen.
            PaintWatch codeWatch;
            codeWatch.clock = &sincePress;
            const QList<QWidget *> code = window->securityCode()->findChildren<QWidget *>()
                << window->securityCode();
            for (QWidget *widget : code)
                widget->installEventFilter(&codeWatch);
            {
                PerfWindow perf(QStringLiteral("call"));
                sincePress.start();
                click(button);
                figures = m_app.waitSettled(kInteractionTimeoutMs);
            }
            m_app.waitFor([&codeWatch] { return codeWatch.painted; }, kInteractionTimeoutMs);
            for (QWidget *widget : code)
                widget->removeEventFilter(&codeWatch);
            const double codeMs = codeWatch.paintedAtMs;
            for (QWidget *widget : painted)
                widget->removeEventFilter(&watch);
            if (!watch.painted)
                return fail(QStringLiteral("the call window did not paint")), false;
            const QString label = call == 0 ? QStringLiteral("call: press to the call window painted, first")
                                            : QStringLiteral("call: press to the call window painted, later");
            report(label, figures);
            if (!m_screenshots.isEmpty() && window->screen())
                window->screen()
                    ->grabWindow(window->winId())
                    .save(QStringLiteral("%1/run%2-call%3.png").arg(m_screenshots).arg(m_run).arg(call + 1));
            say(QStringLiteral("shown\t%1\t%2\t%3")
                    .arg(label)
                    .arg(figures.probeMs, 0, 'f', 1)
                    .arg(codeMs, 0, 'f', 1));
            say(QStringLiteral("stall	%1, longest delivery until painted	%2	%3")
                    .arg(label)
                    .arg(figures.longestUntilProbeMs, 0, 'f', 1)
                    .arg(figures.longestUntilProbeWhat));
            auto *reject = window->findChild<QPushButton *>(QStringLiteral("reject"));
            if (window->isVisible() && reject && reject->isVisible()) {
                QTest::mouseClick(reject, Qt::LeftButton);
                if (!m_app.waitFor([window] { return !window->isVisible(); }, 20000))
                    return fail(QStringLiteral("the call window stayed after hanging up")), false;
            }
            settle();
        }
        return true;
    }

    // A wheel notch up over the middle of widget, delivered as Qt delivers a
    // mouse wheel: to the widget under the pointer, then up its parents
    // until one accepts it.
    void wheelUp(QWidget *widget)
    {
        const QPoint inWindow = windowPoint(widget, widget->rect().center());
        QWidget *target = m_window->childAt(inWindow);
        if (!target)
            target = m_window;
        for (; target; target = target->isWindow() ? nullptr : target->parentWidget()) {
            QWheelEvent wheel(QPointF(target->mapFrom(m_window, inWindow)),
                              QPointF(m_window->mapToGlobal(inWindow)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.ignore();
            QCoreApplication::sendEvent(target, &wheel);
            if (wheel.isAccepted())
                return;
        }
    }

    bool wheelAtTheTop()
    {
        // In the dialog with carol (open from the step before): to the top
        // of what is loaded, then one step after another.
        ChatView *view = historyView();
        if (!view)
            return fail(QStringLiteral("no history on screen")), false;
        view->scrollBar()->setValue(view->scrollBar()->minimum());
        settle();
        int pages = 0;
        double pageCpu = 0;
        for (int step = 0; step < kWheelSteps; ++step) {
            m_app.begin();
            wheelUp(view);
            const bench::Interaction figures = m_app.waitSettled(kInteractionTimeoutMs);
            report(QStringLiteral("wheel step up at the top of the history"), figures);
            if (figures.framesReceived > 0) {
                pages += figures.framesReceived;
                pageCpu += figures.cpuMs;
                say(QStringLiteral("figure\thistory page: GUI-thread CPU of a wheel step per server frame it "
                                   "received\t%1\tms")
                        .arg(figures.cpuMs / figures.framesReceived, 0, 'f', 1));
            }
        }
        say(QStringLiteral("info\twheel\t%1 server frames during %2 steps, %3 ms of GUI-thread CPU for them")
                .arg(pages)
                .arg(kWheelSteps)
                .arg(pageCpu, 0, 'f', 0));
        return true;
    }

    ZKTextEdit *editor() const
    {
        return visibleChild<ZKTextEdit>(
            m_window, [](ZKTextEdit *edit) { return edit->objectName() == QLatin1String("text_field"); });
    }

    // Under X the clipboard belongs to a process of its own, as when a person
    // copies from another program; offscreen it is this process's own.
    bool takeClipboardElsewhere(QProcess *owner)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QGuiApplication::clipboard()->setText(pasteText());
            say(QStringLiteral("info\tpaste\tthe clipboard is this process's own (%1)")
                    .arg(QGuiApplication::platformName()));
            return true;
        }
        owner->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--clipboard-owner")});
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains("ready") && waited.elapsed() < 20000
               && owner->state() != QProcess::NotRunning) {
            owner->waitForReadyRead(500);
            said += owner->readAllStandardOutput();
        }
        if (!said.contains("ready"))
            return fail(QStringLiteral("the clipboard owner did not start")), false;
        // The clipboard changes hands: this process hears of it.
        return m_app.waitFor([] { return !QGuiApplication::clipboard()->ownsClipboard(); }, 10000);
    }

    bool paste()
    {
        ZKTextEdit *edit = editor();
        if (!edit)
            return fail(QStringLiteral("no editor on screen")), false;
        QProcess owner;
        if (!takeClipboardElsewhere(&owner))
            return false;
        for (int round = 0; round < std::max(1, m_visits); ++round) {
            edit->clear();
            click(edit);
            settle();
            if (m_window->focusWidget() != edit)
                return fail(QStringLiteral("the editor took no focus")), false;
            m_app.begin([edit] { return edit->document()->characterCount() > kPasteLength / 2; });
            QTest::keyClick(window(), Qt::Key_V, Qt::ControlModifier);
            const bench::Interaction figures = m_app.waitSettled(kInteractionTimeoutMs);
            report(QStringLiteral("paste 20,000 characters"), figures);
            if (edit->toPlainText().size() != kPasteLength)
                return fail(QStringLiteral("the editor holds %1 characters after the paste")
                                .arg(edit->toPlainText().size())),
                       false;
        }
        edit->clear();
        settle();
        if (owner.state() != QProcess::NotRunning) {
            owner.terminate();
            if (!owner.waitForFinished(5000)) {
                owner.kill();
                owner.waitForFinished(5000);
            }
        }
        return true;
    }

    bool bubbleShows(const QString &token) const
    {
        ChatView *view = historyView();
        // A bubble nobody has pointed at paints its text without a label.
        return view
            && (visibleChild<QLabel>(view, [&](QLabel *label) { return label->text().contains(token); })
                || visibleChild<TextBubble>(
                    view, [&](TextBubble *bubble) { return bubble->text().contains(token); }));
    }

    bool send()
    {
        if (!open(kDemoChat, QStringLiteral("open the demo chat again")))
            return false;
        for (int round = 0; round < std::max(1, m_visits); ++round) {
            ZKTextEdit *edit = editor();
            if (!edit)
                return fail(QStringLiteral("no editor on screen")), false;
            const QString token = QStringLiteral("bench-%1-%2-%3")
                                      .arg(m_run)
                                      .arg(round)
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            click(edit);
            edit->setPlainText(QStringLiteral("Замер отправки %1").arg(token));
            settle();
            m_app.begin([this, token] { return bubbleShows(token); });
            QTest::keyClick(window(), Qt::Key_Return);
            const bench::Interaction figures = m_app.waitSettled(kInteractionTimeoutMs);
            if (!bubbleShows(token))
                return fail(QStringLiteral("the sent message shows no bubble")), false;
            report(QStringLiteral("send a message until its bubble shows"), figures);
        }
        return true;
    }

    // Nobody does anything for m_idleSeconds: signed in with unread messages
    // (the tray blinks), the demo chat open with the caret blinking in its
    // editor. What wakes the GUI thread, and what it costs.
    bool idleSignedIn()
    {
        AppSystemTray *tray = m_window->tray();
        if (!tray)
            return fail(QStringLiteral("no tray")), false;
        const bool unreadBefore = tray->unreadCount() > 0;
        // Left unread by the demo only when the bench opened no conversation
        // with them: the badge's count does not change what a blink costs.
        if (!unreadBefore)
            tray->setUnreadCount(3);
        const int flashTime = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(kCaretFlashMs);
        settle();
        const bench::MeteredApplication::Wakeups figures = m_app.countWakeups(m_idleSeconds * 1000);
        QApplication::setCursorFlashTime(flashTime);
        const double seconds = figures.seconds;
        say(QStringLiteral(
                "info\tidle %1 s signed in, chat open, %2 unread%3\t%4 wake-ups/s of the GUI thread, "
                "GUI thread %5% of a core, process %6%")
                .arg(m_idleSeconds)
                .arg(tray->unreadCount())
                .arg(unreadBefore ? QString() : QStringLiteral(" (count set by the bench)"))
                .arg(figures.contextSwitches / seconds, 0, 'f', 1)
                .arg(100.0 * figures.guiCpuMs / 1e3 / seconds, 0, 'f', 2)
                .arg(100.0 * figures.processCpuMs / 1e3 / seconds, 0, 'f', 2));
        int shown = 0;
        for (const auto &delivery : figures.deliveries) {
            if (++shown > 8)
                break;
            say(QStringLiteral("info\tidle deliveries per s\t%1 (%2 ms of GUI CPU each) %3")
                    .arg(delivery.count / seconds, 5, 'f', 2)
                    .arg(delivery.cpuMs / delivery.count, 0, 'f', 3)
                    .arg(delivery.what));
        }
        if (!unreadBefore)
            tray->setUnreadCount(0);
        return true;
    }

    // The longest gap between ticks of a 1 ms timer: the longest stall of the loop.
    class StallMeter
    {
    public:
        explicit StallMeter(bench::MeteredApplication &app)
        {
            m_timer.setTimerType(Qt::PreciseTimer);
            m_timer.setInterval(1);
            app.ignoreObject(&m_timer);
            QObject::connect(&m_timer, &QTimer::timeout, [this] {
                m_longest = std::max(m_longest, m_clock.nsecsElapsed());
                m_clock.restart();
            });
        }
        void start()
        {
            m_longest = 0;
            m_clock.start();
            m_timer.start();
        }
        double stopMs()
        {
            m_longest = std::max(m_longest, m_clock.nsecsElapsed());
            m_timer.stop();
            return m_longest / 1e6;
        }

    private:
        QTimer m_timer;
        QElapsedTimer m_clock;
        qint64 m_longest = 0;
    };

    static QByteArray sha256Of(const QString &path)
    {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
    }

    bool writeRandomFile(const QString &path, qint64 size)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QByteArray piece(1 << 20, Qt::Uninitialized);
        QRandomGenerator generator {quint32(m_run)};
        for (qint64 left = size; left > 0; left -= piece.size()) {
            generator.fillRange(reinterpret_cast<quint32 *>(piece.data()), piece.size() / 4);
            const QByteArray part = piece.left(int(std::min<qint64>(left, piece.size())));
            if (file.write(part) != part.size())
                return false;
        }
        return true;
    }

    // The frame of the lowest (newest) row on screen showing the file name
    // (the label draws it elided to its width).
    QWidget *fileRow(const QString &name) const
    {
        ChatView *view = historyView();
        if (!view)
            return nullptr;
        QWidget *found = nullptr;
        int lowest = -1;
        for (ZKElidedLabel *label : view->findChildren<ZKElidedLabel *>(QStringLiteral("fileName"))) {
            QString shown = label->elidedText();
            if (shown.endsWith(QChar(0x2026)))
                shown.chop(1);
            if (!label->isVisible() || shown.isEmpty() || !name.startsWith(shown))
                continue;
            const int y = label->mapTo(view, QPoint()).y();
            if (y > lowest) {
                lowest = y;
                found = label;
            }
        }
        while (found && !qobject_cast<ZKClickableFrame *>(found))
            found = found->parentWidget();
        return found;
    }

    bool transfer()
    {
        // Short enough to show whole in its row.
        const QString name = QStringLiteral("b%1-%2M.bin").arg(m_run).arg(m_fileMiB);
        const QString source = QDir::temp().filePath(name);
        const qint64 size = qint64(m_fileMiB) << 20;
        // The big files go whatever happens (a failed run keeps its log folder).
        struct Removal
        {
            QStringList paths;
            ~Removal()
            {
                for (const QString &path : paths)
                    QFile::remove(path);
            }
        } removal {{source, QDir::temp().filePath(QStringLiteral("saved/") + name)}};
        // Made beside the running window, whose loop (and the link's pings)
        // would otherwise wait for a busy disk.
        QByteArray digest;
        std::atomic<bool> made {false};
        std::thread maker([&] {
            if (writeRandomFile(source, size))
                digest = sha256Of(source);
            made = true;
        });
        m_app.waitFor([&] { return made.load(); }, 60 * 60 * 1000);
        maker.join();
        if (digest.isEmpty())
            return fail(QStringLiteral("cannot write %1").arg(source)), false;
        QDir::temp().mkpath(QStringLiteral("saved"));
        m_prompt.openPath = source;
        m_prompt.savePath = QDir::temp().filePath(QStringLiteral("saved/") + name);
        settle();

        ChatView *view = historyView();
        QWidget *paperclip = visibleChild<QLabel>(
            m_window, [](QLabel *label) { return label->objectName() == QLatin1String("send_file"); });
        if (!view || !paperclip)
            return fail(QStringLiteral("no history or paperclip on screen")), false;
        // Each phase's end is taken where it happens: in the signal, in the prompt.
        QElapsedTimer clock;
        StallMeter stalls(m_app);
        double uploadedMs = -1;
        double downloadedMs = -1;
        double downloadStall = -1;
        bench::Interaction down;
        QObject watching;
        QObject::connect(view, &ChatView::uploadComplete, &watching,
                         [&] { uploadedMs = clock.nsecsElapsed() / 1e6; });
        QObject::connect(view, &ChatView::fileDownloadCompleted, &watching, [&] {
            downloadedMs = clock.nsecsElapsed() / 1e6;
            downloadStall = stalls.stopMs();
            down = m_app.current();
            stalls.start();
            m_app.begin();
        });
        double savedMs = -1;
        m_prompt.onOpenOffered = [&] { savedMs = clock.nsecsElapsed() / 1e6; };

        stalls.start();
        m_app.begin();
        clock.start();
        click(paperclip);
        if (!m_app.waitFor([&] { return uploadedMs >= 0; }, 600000))
            return fail(QStringLiteral("the upload did not finish within 10 minutes")), false;
        // The server's file message takes the place of the local row: the
        // announcement goes out and its answer comes back within the settling.
        const bench::Interaction up = m_app.waitSettled(30 * 60 * 1000);
        const double uploadStall = stalls.stopMs();

        // On a busy machine the server's row can come after the quiet period.
        QWidget *row = nullptr;
        if (!m_app.waitFor([&] { return (row = fileRow(name)) != nullptr; }, 60000))
            return fail(QStringLiteral("the sent file's row is gone")), false;
        stalls.start();
        m_app.begin();
        clock.restart();
        QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, windowPoint(row, row->rect().center()));
        if (!m_app.waitFor([&] { return downloadedMs >= 0; }, 600000))
            return fail(QStringLiteral("the download did not finish within 10 minutes")), false;
        if (!m_app.waitFor([&] { return savedMs >= 0; }, 600000))
            return fail(QStringLiteral("the downloaded file was not saved")), false;
        const bench::Interaction save = m_app.waitSettled(30 * 60 * 1000);
        const double saveStall = stalls.stopMs();
        m_prompt.onOpenOffered = {};
        QByteArray savedDigest;
        std::atomic<bool> hashed {false};
        std::thread hasher([&] {
            savedDigest = sha256Of(m_prompt.savePath);
            hashed = true;
        });
        m_app.waitFor([&] { return hashed.load(); }, 60 * 60 * 1000);
        hasher.join();
        const bool identical = savedDigest == digest;

        const auto rate = [size](double ms) { return ms > 0 ? size / 1e6 / (ms / 1e3) : 0.0; };
        const auto phase = [&](const QString &what, double stall, const QString &speed,
                               const bench::Interaction &figures) {
            say(QStringLiteral("stall\t%1\t%2\t%3; longest delivery %4 ms (%5)")
                    .arg(what)
                    .arg(stall, 0, 'f', 1)
                    .arg(speed)
                    .arg(figures.longestMs, 0, 'f', 1)
                    .arg(figures.longestWhat));
        };
        phase(QStringLiteral("upload of %1 MiB (paperclip to its row)").arg(m_fileMiB), uploadStall,
              QStringLiteral("%1 MB/s").arg(rate(uploadedMs), 0, 'f', 0), up);
        phase(QStringLiteral("download of %1 MiB (double-click to received and decrypted)").arg(m_fileMiB),
              downloadStall, QStringLiteral("%1 MB/s").arg(rate(downloadedMs), 0, 'f', 0), down);
        phase(QStringLiteral("save of the download (copied under the chosen name)"), saveStall,
              QStringLiteral("%1 ms").arg(savedMs - downloadedMs, 0, 'f', 0), save);
        if (!identical)
            return fail(QStringLiteral("the saved file differs from the sent one")), false;
        return true;
    }

    bench::MeteredApplication &m_app;
    const int m_run;
    const int m_visits;
    const int m_fileMiB;
    const int m_idleSeconds;
    const QString m_address;
    const bool m_conversationsOnly;
    const int m_calls;
    const bool m_callsOnly;
    const int m_callWaitMs;
    const bool m_firstVisitsOnly;
    const int m_visitWaitMs;
    const QString m_screenshots;
    Application m_application;
    BenchPrompt m_prompt;
    MainWindow *m_window = nullptr;
};

int runChild(int argc, char **argv)
{
    QuorvelApp::ProcessSetup::beforeApplication();
    bench::MeteredApplication app(argc, argv);
    QuorvelApp::ProcessSetup::afterApplication();
    // A blinking caret paints every half second: no figure would settle on it.
    QApplication::setCursorFlashTime(0);

    QCommandLineParser options;
    options.addOptions(
        {{QStringLiteral("child"), QString()},
         {QStringLiteral("address"), QString(), QStringLiteral("host:port")},
         {QStringLiteral("run"), QString(), QStringLiteral("n"), QStringLiteral("1")},
         {QStringLiteral("visits"), QString(), QStringLiteral("k"), QStringLiteral("3")},
         {QStringLiteral("file-mib"), QString(), QStringLiteral("m"), QStringLiteral("256")},
         {QStringLiteral("quiet"), QString(), QStringLiteral("ms"), QStringLiteral("300")},
         {QStringLiteral("idle-seconds"), QString(), QStringLiteral("s"), QStringLiteral("30")},
         {QStringLiteral("trace"), QString()},
         {QStringLiteral("count-announcements"), QString()},
         {QStringLiteral("conversations-only"), QString()},
         {QStringLiteral("calls"), QString(), QStringLiteral("n"), QStringLiteral("3")},
         {QStringLiteral("call-wait"), QString(), QStringLiteral("ms"), QStringLiteral("3000")},
         {QStringLiteral("calls-only"), QString()},
         {QStringLiteral("first-visits-only"), QString()},
         {QStringLiteral("visit-wait"), QString(), QStringLiteral("ms"), QStringLiteral("0")},
         {QStringLiteral("screenshots"), QString(), QStringLiteral("dir")}});
    options.process(app);
    app.setQuietMs(options.value(QStringLiteral("quiet")).toInt());
    app.setTrace(options.isSet(QStringLiteral("trace")));
    if (!options.isSet(QStringLiteral("count-announcements")))
        app.ignoreWidgetsNamed(QStringLiteral("quorvelAnnouncement"));
    const QString home = QDir::homePath();
    Child child(app, options);
    // The program works beside its executable; the bench's files stay in its HOME.
    QDir::setCurrent(home);
    return child.run();
}

// --------------------------------------------------------------- the parent

struct Options
{
    int runs = 5;
    QString platform = QStringLiteral("xvfb");
    QString server;
    int fileMiB = 256;
    int visits = 3;
    int quietMs = 300;
    int idleSeconds = 30;
    bool keepLogs = false;
    bool trace = false;
    bool countAnnouncements = false;
    bool warmQmlCache = true;
    bool conversationsOnly = false;
    int calls = 3;
    int callWaitMs = 3000;
    bool callsOnly = false;
    bool firstVisitsOnly = false;
    int visitWaitMs = 0;
    QString screenshots;
};

// Xvfb on a free display, found with -displayfd; stopped with the object.
class Xvfb
{
public:
    bool start(QString *error)
    {
        const QString path = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (path.isEmpty()) {
            *error = QStringLiteral(
                "Xvfb is not installed (apt-get install xvfb), or run with --platform offscreen");
            return false;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            *error = QStringLiteral("no pipe for Xvfb");
            return false;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const QByteArray fd = QByteArray::number(fds[1]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(path.toLocal8Bit().constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0",
                  "1280x800x24", "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        while (!number.endsWith('\n') && waited.elapsed() < 20000) {
            pollfd reader {fds[0], POLLIN, 0};
            if (poll(&reader, 1, 500) <= 0)
                continue;
            char chunk[16];
            const ssize_t got = read(fds[0], chunk, sizeof chunk);
            if (got <= 0)
                break;
            number.append(chunk, int(got));
        }
        close(fds[0]);
        if (!number.endsWith('\n')) {
            *error = QStringLiteral("Xvfb did not report a display within 20 s");
            return false;
        }
        display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }
    ~Xvfb()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    QString display;

private:
    pid_t m_pid = -1;
};

struct Samples
{
    std::vector<double> settled, firstPaint, probe, longest, cpu;
    int timedOut = 0;
    QString longestWhat;
    double longestSeen = -1;
    // The delivery that took the most GUI-thread CPU, over the runs.
    double heaviestCpu = -1;
    QString heaviestCpuWhat;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString figure(double value)
{
    return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', value < 10 ? 1 : 0);
}

int runParent(const Options &options)
{
    const QString startLoad = loadAverage();
    std::printf("bench_interactions: %d runs, load average at the start %s, QML cache %s\n", options.runs,
                startLoad.toUtf8().constData(),
                options.warmQmlCache ? "warm (shared by the runs; the first run fills it)"
                                     : "cold (per run)");
    if (!QFileInfo(options.server).isExecutable()) {
        std::fprintf(
            stderr,
            "quorvel-testserver not found at %s\nIt is built only in a tree with tests: configure the "
            "release tree with -DQUORVEL_BUILD_TESTS=ON (scripts/run does), build the target "
            "quorvel-testserver, or pass --server PATH.\n",
            options.server.toUtf8().constData());
        return 2;
    }
    Xvfb xvfb;
    QString error;
    if (options.platform == QLatin1String("xvfb") && !xvfb.start(&error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 2;
    }

    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/bench_interactions-XXXXXX"));
    folder.setAutoRemove(!options.keepLogs);
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.remove(QStringLiteral("QT_QUICK_BACKEND"));
    base.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (options.platform == QLatin1String("xvfb")) {
        base.insert(QStringLiteral("DISPLAY"), xvfb.display);
        base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else {
        base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    auto homeFor = [&](const QString &name) {
        const QString home = folder.filePath(name);
        QDir().mkpath(home + QStringLiteral("/tmp"));
        QProcessEnvironment environment = base;
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        // A warm QML cache: the runs share the compiled pages of the first.
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           options.warmQmlCache ? folder.filePath(QStringLiteral("cache"))
                                                : home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        QDir().mkpath(home + QStringLiteral("/run"));
        QFile::setPermissions(home + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        return environment;
    };

    QProcess server;
    server.setProcessEnvironment(homeFor(QStringLiteral("server")));
    server.setStandardErrorFile(folder.filePath(QStringLiteral("server.log")));
    const qint64 limit = std::max<qint64>(qint64(options.fileMiB) << 20, 100 << 20) + (1 << 20);
    server.start(options.server,
                 {QStringLiteral("--demo"), QStringLiteral("--max-file-size"), QString::number(limit)});
    QString address;
    QElapsedTimer waiting;
    waiting.start();
    QByteArray serverOut;
    while (address.isEmpty() && waiting.elapsed() < 120000 && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(1000);
        serverOut += server.readAllStandardOutput();
        const auto match
            = QRegularExpression(QStringLiteral("Listening on (\\S+)")).match(QString::fromUtf8(serverOut));
        if (match.hasMatch())
            address = match.captured(1);
    }
    if (address.isEmpty()) {
        std::fprintf(stderr, "quorvel-testserver --demo did not start within 120 s (%s)\n%s\n",
                     options.server.toUtf8().constData(), serverOut.constData());
        server.kill();
        server.waitForFinished(5000);
        return 1;
    }

    std::vector<QString> order;
    std::map<QString, Samples> samples;
    std::vector<QString> extras;
    std::vector<QString> stallOrder;
    std::map<QString, std::vector<double>> stalls;
    // Calls: press to the window painted, and to its security code shown.
    std::vector<QString> shownOrder;
    std::map<QString, std::pair<std::vector<double>, std::vector<double>>> shown;
    bool failed = false;
    for (int run = 1; run <= options.runs; ++run) {
        QProcess child;
        const QString name = QStringLiteral("run%1").arg(run);
        child.setProcessEnvironment(homeFor(name));
        const QString log = folder.filePath(name + QStringLiteral(".log"));
        child.setStandardErrorFile(log);
        QStringList arguments {QStringLiteral("--child"),
                               QStringLiteral("--address"),
                               address,
                               QStringLiteral("--run"),
                               QString::number(run),
                               QStringLiteral("--visits"),
                               QString::number(options.visits),
                               QStringLiteral("--file-mib"),
                               QString::number(options.fileMiB),
                               QStringLiteral("--quiet"),
                               QString::number(options.quietMs),
                               QStringLiteral("--idle-seconds"),
                               QString::number(options.idleSeconds)};
        if (options.trace)
            arguments << QStringLiteral("--trace");
        if (options.countAnnouncements)
            arguments << QStringLiteral("--count-announcements");
        if (options.conversationsOnly)
            arguments << QStringLiteral("--conversations-only");
        arguments << QStringLiteral("--calls") << QString::number(options.calls)
                  << QStringLiteral("--call-wait") << QString::number(options.callWaitMs);
        if (options.callsOnly)
            arguments << QStringLiteral("--calls-only");
        if (options.firstVisitsOnly)
            arguments << QStringLiteral("--first-visits-only");
        arguments << QStringLiteral("--visit-wait") << QString::number(options.visitWaitMs);
        if (!options.screenshots.isEmpty())
            arguments << QStringLiteral("--screenshots") << options.screenshots;
        child.start(QCoreApplication::applicationFilePath(), arguments);
        std::printf("run %d ...\n", run);
        std::fflush(stdout);
        QByteArray pending;
        QElapsedTimer runClock;
        runClock.start();
        bool finished = false;
        while (!finished && runClock.elapsed() < 30 * 60 * 1000) {
            finished = child.waitForFinished(500);
            pending += child.readAllStandardOutput();
            int end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QStringList fields = QString::fromUtf8(pending.left(end)).split(QLatin1Char('\t'));
                pending.remove(0, end + 1);
                const QString kind = fields.value(0);
                if (kind == QLatin1String("sample") && fields.size() >= 9) {
                    const QString interaction = fields.at(1);
                    if (!samples.count(interaction))
                        order.push_back(interaction);
                    Samples &s = samples[interaction];
                    s.settled.push_back(fields.at(2).toDouble());
                    if (fields.at(3).toDouble() >= 0)
                        s.firstPaint.push_back(fields.at(3).toDouble());
                    if (fields.at(4).toDouble() >= 0)
                        s.probe.push_back(fields.at(4).toDouble());
                    s.longest.push_back(fields.at(5).toDouble());
                    s.cpu.push_back(fields.at(6).toDouble());
                    s.timedOut += fields.at(7).toInt();
                    if (fields.at(5).toDouble() > s.longestSeen) {
                        s.longestSeen = fields.at(5).toDouble();
                        s.longestWhat = fields.at(8);
                    }
                    if (fields.size() >= 11 && fields.at(9).toDouble() > s.heaviestCpu) {
                        s.heaviestCpu = fields.at(9).toDouble();
                        s.heaviestCpuWhat = fields.at(10);
                    }
                } else if (kind == QLatin1String("shown") && fields.size() >= 4) {
                    if (!shown.count(fields.at(1)))
                        shownOrder.push_back(fields.at(1));
                    auto &[painted, code] = shown[fields.at(1)];
                    painted.push_back(fields.at(2).toDouble());
                    if (fields.at(3).toDouble() >= 0)
                        code.push_back(fields.at(3).toDouble());
                } else if (kind == QLatin1String("error")) {
                    std::printf("run %d failed: %s (log: %s)\n", run, fields.value(1).toUtf8().constData(),
                                log.toUtf8().constData());
                    failed = true;
                } else if (kind == QLatin1String("stall") || kind == QLatin1String("figure")
                           || kind == QLatin1String("info")) {
                    if (kind == QLatin1String("stall")) {
                        if (!stalls.count(fields.value(1)))
                            stallOrder.push_back(fields.value(1));
                        stalls[fields.value(1)].push_back(fields.value(2).toDouble());
                        extras.push_back(QStringLiteral("run %1: %2: longest stall %3 ms (%4)")
                                             .arg(run)
                                             .arg(fields.value(1), fields.value(2), fields.value(3)));
                    } else if (kind == QLatin1String("figure")
                               && fields.value(1).startsWith(QLatin1String("history")))
                        samples[fields.value(1)].settled.push_back(fields.value(2).toDouble());
                    else
                        extras.push_back(
                            QStringLiteral("run %1: %2: %3").arg(run).arg(fields.value(1), fields.value(2)));
                }
            }
        }
        if (!finished) {
            std::printf("run %d did not end within 30 minutes; stopped\n", run);
            child.kill();
            child.waitForFinished(10000);
            failed = true;
        } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::printf("run %d ended with %d (log: %s)\n", run, child.exitCode(), log.toUtf8().constData());
            failed = true;
            folder.setAutoRemove(false);
        }
    }
    server.terminate();
    if (!server.waitForFinished(10000)) {
        server.kill();
        server.waitForFinished(5000);
    }

    std::printf(
        "\nplatform %s, %d runs, quiet period %d ms; figures in ms from the input event: settled "
        "min / median / max, first paint and probe (workspace painted, conversation shown, bubble shown, "
        "text in the editor, Administration's notice shown whole) medians, longest single delivery (max), "
        "GUI-thread CPU (median)\n\n",
        options.platform.toUtf8().constData(), options.runs, options.quietMs);
    std::printf("%-50s %4s %22s %8s %8s %9s %7s  %s\n", "interaction", "n", "settled min/med/max", "1st pnt",
                "probe", "longest", "CPU", "goal 100 ms (median)");
    for (const QString &interaction : order) {
        const Samples &s = samples[interaction];
        const double med = median(s.settled);
        std::printf("%-50s %4zu %6s / %6s / %6s %8s %8s %9s %7s  %s%s\n", interaction.toUtf8().constData(),
                    s.settled.size(),
                    figure(*std::min_element(s.settled.begin(), s.settled.end())).toUtf8().constData(),
                    figure(med).toUtf8().constData(),
                    figure(*std::max_element(s.settled.begin(), s.settled.end())).toUtf8().constData(),
                    figure(median(s.firstPaint)).toUtf8().constData(),
                    figure(median(s.probe)).toUtf8().constData(), figure(s.longestSeen).toUtf8().constData(),
                    figure(median(s.cpu)).toUtf8().constData(), med <= kGoalMs ? "met" : "MISSED",
                    s.timedOut ? QStringLiteral(" (%1 timed out)").arg(s.timedOut).toUtf8().constData() : "");
    }
    for (const auto &entry : samples) {
        if (!entry.first.startsWith(QLatin1String("history")))
            continue;
        const Samples &s = entry.second;
        std::printf("\n%s: min %s, median %s, max %s ms over %zu frames (goal for a page: <= 15 ms)\n",
                    entry.first.toUtf8().constData(),
                    figure(*std::min_element(s.settled.begin(), s.settled.end())).toUtf8().constData(),
                    figure(median(s.settled)).toUtf8().constData(),
                    figure(*std::max_element(s.settled.begin(), s.settled.end())).toUtf8().constData(),
                    s.settled.size());
    }
    std::printf("\nlongest delivery per interaction (the worst run):\n");
    for (const QString &interaction : order) {
        if (interaction.startsWith(QLatin1String("history")))
            continue;
        std::printf("  %s: %s ms, %s\n", interaction.toUtf8().constData(),
                    figure(samples[interaction].longestSeen).toUtf8().constData(),
                    samples[interaction].longestWhat.toUtf8().constData());
    }
    std::printf("\nheaviest delivery per interaction in GUI-thread CPU (the worst run), goal <= 9 ms:\n");
    for (const QString &interaction : order) {
        if (interaction.startsWith(QLatin1String("history")))
            continue;
        const Samples &s = samples[interaction];
        std::printf("  %-50s %6s ms  %s  %s\n", interaction.toUtf8().constData(),
                    figure(s.heaviestCpu).toUtf8().constData(), s.heaviestCpu <= 9 ? "met" : "MISSED",
                    s.heaviestCpuWhat.toUtf8().constData());
    }
    std::printf(
        "\nlongest stall of the event loop (a 1 ms timer's largest gap; sign-in: its longest delivery), "
        "min / median / max over the runs, goal <= 100 ms:\n");
    for (const QString &name : stallOrder) {
        const std::vector<double> &values = stalls[name];
        const double med = median(values);
        std::printf("  %-62s %7s / %7s / %7s ms  %s\n", name.toUtf8().constData(),
                    figure(*std::min_element(values.begin(), values.end())).toUtf8().constData(),
                    figure(med).toUtf8().constData(),
                    figure(*std::max_element(values.begin(), values.end())).toUtf8().constData(),
                    med <= kGoalMs ? "met" : "MISSED");
    }
    if (!shownOrder.empty())
        std::printf("\ncalls: press to the call window painted (the probe) and to its security code shown, "
                    "min / median / max, goal: painted <= 50 ms:\n");
    for (const QString &name : shownOrder) {
        const auto &[painted, code] = shown[name];
        const auto range = [](const std::vector<double> &values) {
            if (values.empty())
                return QStringLiteral("none");
            return QStringLiteral("%1 / %2 / %3 ms")
                .arg(figure(*std::min_element(values.begin(), values.end())), figure(median(values)),
                     figure(*std::max_element(values.begin(), values.end())));
        };
        std::printf("  %-50s painted %s  %s; code shown %s\n", name.toUtf8().constData(),
                    range(painted).toUtf8().constData(), median(painted) <= 50 ? "met" : "MISSED",
                    range(code).toUtf8().constData());
    }
    std::printf("\nper run:\n");
    for (const QString &line : extras)
        std::printf("  %s\n", line.toUtf8().constData());
    std::printf("\nload average at the start %s, at the end %s\n", startLoad.toUtf8().constData(),
                loadAverage().toUtf8().constData());
    if (options.keepLogs || failed)
        std::printf("logs: %s\n", folder.path().toUtf8().constData());
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--child") == 0)
            return runChild(argc, argv);
        if (qstrcmp(argv[i], "--clipboard-owner") == 0)
            return runClipboardOwner(argc, argv);
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the real main window's interactions against the demo server."));
    parser.addHelpOption();
    Options options;
    parser.addOptions({
        {QStringLiteral("runs"), QStringLiteral("Client processes, one after the other (5)."),
         QStringLiteral("n"), QStringLiteral("5")},
        {QStringLiteral("platform"), QStringLiteral("xvfb (default) or offscreen."), QStringLiteral("name"),
         QStringLiteral("xvfb")},
        {QStringLiteral("server"), QStringLiteral("quorvel-testserver (default: the build's)."),
         QStringLiteral("path")},
        {QStringLiteral("file-mib"), QStringLiteral("Size of the file sent and saved back; 0: none (256)."),
         QStringLiteral("m"), QStringLiteral("256")},
        {QStringLiteral("visits"),
         QStringLiteral("Later visits of each section, later opens, pastes, sends (3)."), QStringLiteral("k"),
         QStringLiteral("3")},
        {QStringLiteral("quiet"), QStringLiteral("Quiet period that ends an interaction, ms (300)."),
         QStringLiteral("ms"), QStringLiteral("300")},
        {QStringLiteral("idle-seconds"),
         QStringLiteral(
             "After the send: nobody does anything for this long, signed in with unread messages "
             "and a chat open; prints the GUI thread's wake-ups and the CPU used; 0: skipped (30)."),
         QStringLiteral("s"), QStringLiteral("30")},
        {QStringLiteral("keep-logs"), QStringLiteral("Keep the clients' and the server's logs.")},
        {QStringLiteral("qml-cache"),
         QStringLiteral("warm (default): the runs share one cache folder, the first run fills it; cold: "
                        "each run compiles the QML pages anew, as the first start of a build."),
         QStringLiteral("warm|cold"), QStringLiteral("warm")},
        {QStringLiteral("trace"),
         QStringLiteral(
             "Write every significant delivery of each interaction to the client's log (keeps the logs).")},
        {QStringLiteral("count-announcements"),
         QStringLiteral(
             "Count the paint of what the window says to a screen reader (a see-through pixel "
             "shown a quarter of a second after an opening or a visit) as a change of the window.")},
        {QStringLiteral("conversations-only"),
         QStringLiteral("Only sign-in and the opens of the demo chat and the dialog.")},
        {QStringLiteral("calls"),
         QStringLiteral("Calls to carol after the conversations are open: the first and later ones; 0: none "
                        "(3)."),
         QStringLiteral("n"), QStringLiteral("3")},
        {QStringLiteral("call-wait"), QStringLiteral("Idle time before each press on Call, ms (3000)."),
         QStringLiteral("ms"), QStringLiteral("3000")},
        {QStringLiteral("calls-only"), QStringLiteral("Only sign-in, the dialog with carol and the calls.")},
        {QStringLiteral("first-visits-only"), QStringLiteral("Only sign-in and each section's first visit.")},
        {QStringLiteral("screenshots"),
         QStringLiteral("Keep the window after each first visit and the call window there."),
         QStringLiteral("dir")},
        {QStringLiteral("visit-wait"),
         QStringLiteral("Idle time after the sign-in before the first visits, ms (0)."), QStringLiteral("ms"),
         QStringLiteral("0")},
    });
    parser.process(app);
    options.runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    options.platform = parser.value(QStringLiteral("platform"));
    if (options.platform != QLatin1String("xvfb") && options.platform != QLatin1String("offscreen")) {
        std::fprintf(stderr, "--platform is xvfb or offscreen\n");
        return 2;
    }
    options.server = parser.isSet(QStringLiteral("server"))
        ? parser.value(QStringLiteral("server"))
        : QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/support/quorvel-testserver");
    options.fileMiB = std::max(0, parser.value(QStringLiteral("file-mib")).toInt());
    options.visits = std::max(1, parser.value(QStringLiteral("visits")).toInt());
    options.quietMs = std::max(50, parser.value(QStringLiteral("quiet")).toInt());
    options.idleSeconds = std::max(0, parser.value(QStringLiteral("idle-seconds")).toInt());
    options.trace = parser.isSet(QStringLiteral("trace"));
    options.countAnnouncements = parser.isSet(QStringLiteral("count-announcements"));
    options.warmQmlCache = parser.value(QStringLiteral("qml-cache")) != QLatin1String("cold");
    options.keepLogs = parser.isSet(QStringLiteral("keep-logs")) || options.trace;
    options.conversationsOnly = parser.isSet(QStringLiteral("conversations-only"));
    options.calls = std::max(0, parser.value(QStringLiteral("calls")).toInt());
    options.callWaitMs = std::max(0, parser.value(QStringLiteral("call-wait")).toInt());
    options.callsOnly = parser.isSet(QStringLiteral("calls-only"));
    options.firstVisitsOnly = parser.isSet(QStringLiteral("first-visits-only"));
    options.visitWaitMs = std::max(0, parser.value(QStringLiteral("visit-wait")).toInt());
    options.screenshots = parser.value(QStringLiteral("screenshots"));
    if (!options.screenshots.isEmpty())
        options.screenshots = QDir(options.screenshots).absolutePath();
    if (options.callsOnly)
        options.calls = std::max(1, options.calls);
    return runParent(options);
}
