// False "already running": starts the client many times, one after the
// other, each time ending the one before at a random moment of its start-up
// or its run (SIGTERM or SIGKILL, chosen at random) and waiting until it is
// gone. All starts share one HOME, TMPDIR and XDG_RUNTIME_DIR, so every start
// meets whatever its killed predecessor left of the single-instance guard.
// Since no other client of this HOME is alive when a start runs, a start
// that ends at once saying "another instance runs" met a stale object: it is
// counted as a false "already running".
//
//   bench_single_instance [--starts N] [--client PATH] [--seed S]
//                         [--fresh-home] [--platform offscreen|xcb]
//
// The kill moment is uniform between 0 and twice the median time the starts
// so far took to reach the guard's decision, so about half of the starts are
// judged (they decided before their end) and the others end at every point
// of the start-up, the guard's own steps included. --fresh-home gives every
// start a HOME of its own and removes the previous one first (the case of a
// new profile meeting the leftovers of earlier runs). At the end the System V
// segments and semaphores the bench's clients left behind are removed (those
// created or last used by one of its processes, with nobody attached).
// The clients run offscreen by default and need no server.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

constexpr int kExitWaitMs = 10000;
constexpr int kFirstDecisionGuessMs = 500;
const QByteArray kAnotherInstance = "another instance runs";
const QByteArray kFirstInstance = "first instance: running";

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Segments of this user nobody is attached to; those created by one of pids
// are removed when remove is set. Returns how many there were (before removing).
int staleSegments(const QSet<qint64> &pids, bool remove, int *ours = nullptr)
{
    shm_info info {};
    const int highest = shmctl(0, SHM_INFO, reinterpret_cast<shmid_ds *>(&info));
    int stale = 0;
    int mine = 0;
    for (int index = 0; index <= highest; ++index) {
        shmid_ds segment {};
        const int id = shmctl(index, SHM_STAT, &segment);
        if (id < 0 || segment.shm_perm.uid != getuid() || segment.shm_nattch != 0)
            continue;
        ++stale;
        if (pids.contains(segment.shm_cpid)) {
            ++mine;
            if (remove)
                shmctl(id, IPC_RMID, nullptr);
        }
    }
    if (ours)
        *ours = mine;
    return stale;
}

// Semaphores last used by one of pids, removed when remove is set. Only
// semaphores of this user whose last user is gone can be among them.
int leftSemaphores(const QSet<qint64> &pids, bool remove)
{
    seminfo info {};
    const int highest = semctl(0, 0, SEM_INFO, &info);
    int mine = 0;
    for (int index = 0; index <= highest; ++index) {
        semid_ds set {};
        const int id = semctl(index, 0, SEM_STAT, &set);
        if (id < 0 || set.sem_perm.uid != getuid())
            continue;
        const int lastPid = semctl(id, 0, GETPID);
        if (lastPid > 0 && pids.contains(lastPid) && kill(lastPid, 0) != 0) {
            ++mine;
            if (remove)
                semctl(id, 0, IPC_RMID);
        }
    }
    return mine;
}

struct Start
{
    bool decided = false; // the guard said either way before the start ended
    bool falseAlreadyRunning = false;
    qint64 decisionMs = -1;
    int signal = 0; // the signal that ended it, 0 when it ended by itself
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Counts false \"already running\" exits of the client over starts with killed predecessors."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("starts"), QStringLiteral("Starts of the client (500)."), QStringLiteral("n"),
         QStringLiteral("500")},
        {QStringLiteral("client"), QStringLiteral("The quorvel executable (default: the build's)."),
         QStringLiteral("path")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the kill moments and signals."), QStringLiteral("s"),
         QStringLiteral("1")},
        {QStringLiteral("fresh-home"),
         QStringLiteral("A new HOME for every start, the previous one removed.")},
        {QStringLiteral("platform"), QStringLiteral("QT_QPA_PLATFORM of the clients (offscreen)."),
         QStringLiteral("name"), QStringLiteral("offscreen")},
    });
    parser.process(app);
    const int starts = std::max(1, parser.value(QStringLiteral("starts")).toInt());
    const QString client = parser.isSet(QStringLiteral("client"))
        ? parser.value(QStringLiteral("client"))
        : QCoreApplication::applicationDirPath() + QStringLiteral("/../../src/app/quorvel");
    if (!QFileInfo(client).isExecutable()) {
        std::fprintf(stderr, "no client at %s (build the target quorvel, or pass --client PATH)\n",
                     client.toUtf8().constData());
        return 2;
    }
    const bool freshHome = parser.isSet(QStringLiteral("fresh-home"));
    QRandomGenerator random(parser.value(QStringLiteral("seed")).toUInt());

    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/bench_single_instance-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    const QString startLoad = loadAverage();
    const QSet<qint64> nobody;
    const int staleBefore = staleSegments(nobody, false);
    std::printf("bench_single_instance: %d starts of %s, %s; load average %s; stale segments of this user "
                "before: %d\n",
                starts, client.toUtf8().constData(), freshHome ? "a fresh HOME each" : "one HOME for all",
                startLoad.toUtf8().constData(), staleBefore);
    std::fflush(stdout);

    QSet<qint64> pids;
    std::vector<double> decisions;
    int judged = 0;
    int falseCount = 0;
    int byTerm = 0;
    int byKill = 0;
    int unfinished = 0;
    QString home;
    QElapsedTimer total;
    total.start();
    for (int i = 1; i <= starts; ++i) {
        if (home.isEmpty() || freshHome) {
            if (!home.isEmpty())
                QDir(home).removeRecursively();
            home = folder.filePath(QStringLiteral("home%1").arg(freshHome ? i : 0));
            QDir().mkpath(home + QStringLiteral("/tmp"));
            QDir().mkpath(home + QStringLiteral("/run"));
            QFile::setPermissions(home + QStringLiteral("/run"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), parser.value(QStringLiteral("platform")));
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));

        // Up to twice the median decision time so far.
        const double typical = decisions.empty() ? kFirstDecisionGuessMs : median(decisions);
        const int killAfterMs = int(random.bounded(2.0 * typical));
        const int signal = random.bounded(2) == 0 ? SIGTERM : SIGKILL;

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start(client, QStringList());
        if (!process.waitForStarted(kExitWaitMs)) {
            std::fprintf(stderr, "start %d: the client did not start: %s\n", i,
                         process.errorString().toUtf8().constData());
            return 1;
        }
        pids.insert(process.processId());
        Start start;
        QByteArray log;
        while (clock.elapsed() < killAfterMs && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(std::max<int>(1, killAfterMs - int(clock.elapsed())));
            log += process.readAllStandardError();
            if (start.decisionMs < 0 && (log.contains(kFirstInstance) || log.contains(kAnotherInstance)))
                start.decisionMs = clock.elapsed();
        }
        if (process.state() != QProcess::NotRunning) {
            start.signal = signal;
            ::kill(pid_t(process.processId()), signal);
            if (!process.waitForFinished(kExitWaitMs)) {
                ::kill(pid_t(process.processId()), SIGKILL);
                process.waitForFinished(kExitWaitMs);
                ++unfinished;
            }
        }
        log += process.readAllStandardError();
        start.decided = log.contains(kFirstInstance) || log.contains(kAnotherInstance);
        if (start.decided && start.decisionMs < 0)
            start.decisionMs = clock.elapsed();
        start.falseAlreadyRunning = log.contains(kAnotherInstance);
        if (start.decided) {
            ++judged;
            decisions.push_back(double(start.decisionMs));
        }
        if (start.signal == SIGTERM)
            ++byTerm;
        else if (start.signal == SIGKILL)
            ++byKill;
        if (start.falseAlreadyRunning) {
            ++falseCount;
            std::printf("start %d: FALSE \"already running\" after %lld ms (no other client alive)\n", i,
                        static_cast<long long>(start.decisionMs));
            std::fflush(stdout);
        }
        if (i % 50 == 0) {
            std::printf("  %d starts, %d judged, %d false so far (%.0f s)\n", i, judged, falseCount,
                        total.elapsed() / 1000.0);
            std::fflush(stdout);
        }
    }

    int ours = 0;
    const int staleAfter = staleSegments(pids, false, &ours);
    const int semaphores = leftSemaphores(pids, false);
    std::printf("\n%d starts: %d reached the guard's decision before their end, %d ended by SIGTERM, %d by "
                "SIGKILL (%d needed SIGKILL after SIGTERM); median time to the decision %.0f ms\n",
                starts, judged, byTerm, byKill, unfinished, median(decisions));
    std::printf("false \"already running\": %d of %d judged starts (goal: 0 in 500)\n", falseCount, judged);
    std::printf("left behind: %d stale segments of this user (%d made by these clients), %d semaphores of "
                "these clients; removed\n",
                staleAfter, ours, semaphores);
    staleSegments(pids, true);
    leftSemaphores(pids, true);
    std::printf("load average at the start %s, at the end %s; %.0f s\n", startLoad.toUtf8().constData(),
                loadAverage().toUtf8().constData(), total.elapsed() / 1000.0);
    return falseCount == 0 ? 0 : 1;
}
