// False "already running": starts the client many times, one after the
// other, each time ending the one before at a random moment of its start-up
// or its run (SIGTERM or SIGKILL, chosen at random) and waiting until it is
// gone. No other client of the bench's profiles is alive when a start runs,
// so a start that ends at once saying "another instance runs" met a stale
// object of the single-instance guard: it counts as a false "already
// running". Two variants, each of --starts starts:
//   - same HOME: every start shares one HOME, TMPDIR and XDG_RUNTIME_DIR,
//     so it meets exactly what its killed predecessor left under its key;
//   - fresh HOME: every start gets a new HOME and the previous one is
//     removed first (a new profile, or a test's fresh HOME, after a killed
//     client): the guard's key files are made anew, and the file system
//     hands out the inode numbers just freed, from which System V keys are
//     made.
//
//   bench_single_instance [--starts N] [--homes same|fresh|both] [--client PATH]
//                         [--seed S] [--platform offscreen|xcb]
//
// The kill moment is uniform between 0 and twice the median time the starts
// so far took to reach the guard's decision, so most starts are judged (they
// decided before their end) and the others end at every point of the
// start-up, the guard's own steps included. The System V segments and
// semaphores the bench's clients leave behind (created or last used by one of
// its processes, nobody attached) are removed as the run goes, all but the
// last start's, so that the machine's other clients do not meet them, and
// all at the end. The clients run offscreen by default and need no server.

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

struct Variant
{
    int starts = 0;
    int judged = 0;
    int falseCount = 0;
    int byTerm = 0;
    int byKill = 0;
    int unfinished = 0;
    std::vector<double> decisions;
    int leftSegments = 0;
    int leftSemaphores = 0;
};

struct Setup
{
    QString client;
    QString platform;
    QString folder;
};

// One variant: starts clients one after the other in one HOME or a fresh HOME each.
bool runVariant(const Setup &setup, bool freshHome, int starts, QRandomGenerator &random, Variant *result)
{
    QSet<qint64> older; // the processes of every start but the last
    QSet<qint64> all;
    qint64 lastPid = 0;
    QString home;
    QElapsedTimer total;
    total.start();
    const QString label = freshHome ? QStringLiteral("fresh HOME") : QStringLiteral("same HOME");
    result->starts = starts;
    for (int i = 1; i <= starts; ++i) {
        if (home.isEmpty() || freshHome) {
            if (!home.isEmpty())
                QDir(home).removeRecursively();
            home = QDir(setup.folder)
                       .filePath(QStringLiteral("%1-home%2")
                                     .arg(freshHome ? QStringLiteral("fresh") : QStringLiteral("same"))
                                     .arg(freshHome ? i : 0));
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
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), setup.platform);
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));

        // Up to twice the median decision time so far.
        const double typical = result->decisions.empty() ? kFirstDecisionGuessMs : median(result->decisions);
        const int killAfterMs = int(random.bounded(2.0 * typical));
        const int signal = random.bounded(2) == 0 ? SIGTERM : SIGKILL;

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start(setup.client, QStringList());
        if (!process.waitForStarted(kExitWaitMs)) {
            std::fprintf(stderr, "%s, start %d: the client did not start: %s\n", label.toUtf8().constData(),
                         i, process.errorString().toUtf8().constData());
            return false;
        }
        if (lastPid)
            older.insert(lastPid);
        lastPid = process.processId();
        all.insert(lastPid);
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
                ++result->unfinished;
            }
        }
        log += process.readAllStandardError();
        start.decided = log.contains(kFirstInstance) || log.contains(kAnotherInstance);
        if (start.decided && start.decisionMs < 0)
            start.decisionMs = clock.elapsed();
        start.falseAlreadyRunning = log.contains(kAnotherInstance);
        if (start.decided) {
            ++result->judged;
            result->decisions.push_back(double(start.decisionMs));
        }
        if (start.signal == SIGTERM)
            ++result->byTerm;
        else if (start.signal == SIGKILL)
            ++result->byKill;
        if (start.falseAlreadyRunning) {
            ++result->falseCount;
            std::printf("%s, start %d: FALSE \"already running\" after %lld ms (no other client alive)\n",
                        label.toUtf8().constData(), i, static_cast<long long>(start.decisionMs));
            std::fflush(stdout);
        }
        // What the starts before the last one left goes; the last one's stays for the next start.
        staleSegments(older, true);
        leftSemaphores(older, true);
        if (i % 50 == 0) {
            std::printf("  %s: %d starts, %d judged, %d false so far (%.0f s)\n", label.toUtf8().constData(),
                        i, result->judged, result->falseCount, total.elapsed() / 1000.0);
            std::fflush(stdout);
        }
    }
    if (!home.isEmpty())
        QDir(home).removeRecursively();
    staleSegments(all, false, &result->leftSegments);
    result->leftSemaphores = leftSemaphores(all, false);
    staleSegments(all, true);
    leftSemaphores(all, true);
    return true;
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
        {QStringLiteral("starts"), QStringLiteral("Starts of the client per variant (500)."),
         QStringLiteral("n"), QStringLiteral("500")},
        {QStringLiteral("homes"), QStringLiteral("same, fresh or both (both)."), QStringLiteral("variant"),
         QStringLiteral("both")},
        {QStringLiteral("client"), QStringLiteral("The quorvel executable (default: the build's)."),
         QStringLiteral("path")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the kill moments and signals."), QStringLiteral("s"),
         QStringLiteral("1")},
        {QStringLiteral("platform"), QStringLiteral("QT_QPA_PLATFORM of the clients (offscreen)."),
         QStringLiteral("name"), QStringLiteral("offscreen")},
    });
    parser.process(app);
    const int starts = std::max(1, parser.value(QStringLiteral("starts")).toInt());
    const QString homes = parser.value(QStringLiteral("homes"));
    if (homes != QLatin1String("same") && homes != QLatin1String("fresh") && homes != QLatin1String("both")) {
        std::fprintf(stderr, "--homes is same, fresh or both\n");
        return 2;
    }
    Setup setup;
    setup.client = parser.isSet(QStringLiteral("client"))
        ? parser.value(QStringLiteral("client"))
        : QCoreApplication::applicationDirPath() + QStringLiteral("/../../src/app/quorvel");
    setup.platform = parser.value(QStringLiteral("platform"));
    if (!QFileInfo(setup.client).isExecutable()) {
        std::fprintf(stderr, "no client at %s (build the target quorvel, or pass --client PATH)\n",
                     setup.client.toUtf8().constData());
        return 2;
    }
    QRandomGenerator random(parser.value(QStringLiteral("seed")).toUInt());
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/bench_single_instance-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    setup.folder = folder.path();

    const QString startLoad = loadAverage();
    std::printf("bench_single_instance: %d starts per variant of %s; load average %s; stale segments of this "
                "user before: %d\n",
                starts, setup.client.toUtf8().constData(), startLoad.toUtf8().constData(),
                staleSegments({}, false));
    std::fflush(stdout);
    QElapsedTimer total;
    total.start();
    std::vector<std::pair<QString, Variant>> results;
    for (const bool fresh : {false, true}) {
        if ((fresh && homes == QLatin1String("same")) || (!fresh && homes == QLatin1String("fresh")))
            continue;
        Variant variant;
        if (!runVariant(setup, fresh, starts, random, &variant))
            return 1;
        results.emplace_back(fresh ? QStringLiteral("fresh HOME") : QStringLiteral("same HOME"), variant);
    }

    bool anyFalse = false;
    std::printf("\n");
    for (const auto &[label, v] : results) {
        std::printf(
            "%s: %d starts, %d reached the guard's decision before their end, %d ended by SIGTERM, %d by "
            "SIGKILL (%d needed SIGKILL after SIGTERM), median time to the decision %.0f ms\n",
            label.toUtf8().constData(), v.starts, v.judged, v.byTerm, v.byKill, v.unfinished,
            median(v.decisions));
        std::printf("  false \"already running\": %d of %d judged starts (goal: 0 in 500); left behind and "
                    "removed: %d segments, %d semaphores\n",
                    v.falseCount, v.judged, v.leftSegments, v.leftSemaphores);
        anyFalse = anyFalse || v.falseCount > 0;
    }
    std::printf("load average at the start %s, at the end %s; %.0f s\n", startLoad.toUtf8().constData(),
                loadAverage().toUtf8().constData(), total.elapsed() / 1000.0);
    return anyFalse ? 1 : 0;
}
