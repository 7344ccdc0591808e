// A streamed file through the file service and back, in constant memory:
// a random file on disk, quorvel-testserver in its own process, sign-in,
// upload, download, save. Reports each direction's MB/s, the client's peak
// memory growth, the longest stall of the event loop per step (goal: none
// over 100 ms) and the streamed-blob encrypt + decrypt rate of the same run.
// The CPU time each side spent on a direction is printed too: on a shared
// machine the rates swing with the load, the CPU times much less.
//
//   bench_files [MiB, default 1024] [path of quorvel-testserver]
//
// The file lies in TMPDIR (on disk, not tmpfs, for sizes beyond memory).

#include "../support/ProgramEnvironment.h"
#include "AllocatorTuning.h"
#include "ContactList.h"
#include "DownloadManager.h"
#include "FileLoader.h"
#include "Parameters.h"
#include "Settings.h"
#include "WSClient.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <ctime>
#include <unistd.h>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// One shared stream for the process. It is buffered, and text still held when main returns early
// is written as the static is destroyed.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The clock covers all threads of the process, so work done off the GUI thread is included. 2 s
// and 345,678,901 ns give 2345.
qint64 ownCpuMs()
{
    timespec time {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// Reads another process's user and system time from /proc, or gives -1 if its stat file can't be
// opened, for instance once the process is gone.
qint64 cpuMsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // utime and stime, after the command name (which may hold blanks).
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // The list starts at the state, which is field 3 of the stat line, so indexes 11 and 12 are
    // fields 14 and 15. They count clock ticks: 150 + 50 ticks at 100 per second make 2000 ms.
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

// CPU time of the client and of the server process since construction.
class CpuSpent
{
public:
    // Both starting readings are taken here, so construct it directly before the step to be
    // measured.
    explicit CpuSpent(qint64 serverPid)
        : m_serverPid(serverPid)
        , m_client(ownCpuMs())
        , m_server(cpuMsOf(serverPid))
    {
    }
    // Takes new readings at each call and subtracts the starting ones. Call it right after the
    // step, or later work is counted as well.
    QString text() const
    {
        return QStringLiteral("CPU client %1 s, server %2 s")
            .arg(double(ownCpuMs() - m_client) / 1000.0, 0, 'f', 2)
            .arg(double(cpuMsOf(m_serverPid) - m_server) / 1000.0, 0, 'f', 2);
    }

private:
    qint64 m_serverPid;
    qint64 m_client;
    qint64 m_server;
};

// The field name must include its colon. For "VmRSS:" a line such as "VmRSS:   204800 kB" loses
// the prefix, is trimmed and yields 204800; -1 means the value could not be read.
qint64 rssKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Counts decimal megabytes, not MiB: 1,048,576,000 bytes in 2000 ms are about 524 MB/s. A time of
// 0 ms gives 0 instead of a division by zero.
double mbPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? double(bytes) / 1e6 / (double(ms) / 1e3) : 0.0;
}

// The hash reads from the device piece by piece, so the file is never held in memory as a whole. A
// file that can't be opened or read gives an empty array.
QByteArray sha256Of(const QString &path)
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
    QByteArray piece(int(kMiB), Qt::Uninitialized);
    // The fixed seed makes every run of the same size transfer the same bytes.
    QRandomGenerator generator(7);
    for (qint64 left = size; left > 0; left -= piece.size()) {
        // fillRange counts 32-bit words, hence the division by 4: one piece of 1 MiB is 262,144
        // words.
        generator.fillRange(reinterpret_cast<quint32 *>(piece.data()), piece.size() / 4);
        // Cuts the last piece to what is left. With 512 KiB left, half the piece is written, then
        // left turns negative and the loop ends.
        const QByteArray part = piece.left(int(qMin<qint64>(left, piece.size())));
        if (file.write(part) != part.size())
            return false;
    }
    return true;
}

// The longest gap between ticks of a 5 ms timer: how long the GUI thread stalls.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setInterval(5);
        // restart() returns the time since the previous tick and begins the next gap in one step.
        // An idle event loop therefore shows about 5 ms, not 0.
        connect(&m_timer, &QTimer::timeout, this, [this] { m_longest = qMax(m_longest, m_clock.restart()); });
    }
    // Clears the previous step's result, so one meter serves upload, download and save in turn.
    // Ticks arrive only while this thread's event loop runs.
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        // A stall just before the stop (the download's decryption) has no tick after it.
        m_longest = qMax(m_longest, m_clock.elapsed());
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

} // namespace

// Prepares the file and the server, signs in, times the blob encryption alone as the yardstick,
// then times upload, download and save through the client's own classes. The exit code is 1 if a
// step fails or the saved file differs from the source.
int main(int argc, char *argv[])
{
    bench::setTimeZoneLikeTheProgram();
    QuorvelCommon::tuneAllocator(); // as the client's main does
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    const QStringList args = app.arguments();
    const qint64 mib = args.value(1, QStringLiteral("1024")).toLongLong();
    const QString serverPath = args.value(2,
                                          QCoreApplication::applicationDirPath()
                                              + QStringLiteral("/../../tests/support/quorvel-testserver"));
    const qint64 size = mib * kMiB;

    // Holds every file of the run and is removed when main returns. It is declared ahead of the
    // objects that use it, so they are destroyed first.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_files-XXXXXX"));
    const QString fixturePath = dir.filePath(QStringLiteral("fixture.json"));
    {
        // The inner scope closes the file, and so writes it out, before the server is started with
        // its path.
        QFile fixture(fixturePath);
        const QJsonObject json {
            {"server_info", QJsonObject {{"MAX_FILE_SIZE", 2147483647}}},
            {"users", QJsonArray {QJsonObject {{"id", 1}, {"login", "bench"}, {"password", "bench-pass"}}}}};
        if (!fixture.open(QIODevice::WriteOnly) || fixture.write(QJsonDocument(json).toJson()) <= 0)
            return 1;
    }
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    if (!writeRandomFile(source, size)) {
        out() << "cannot write " << source << "\n";
        return 1;
    }
    // Taken before any transfer, as the reference for the saved copy at the end.
    const QByteArray sourceDigest = sha256Of(source);

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // What the server stores lies in this run's folder too, which goes at the end.
    QProcessEnvironment serverEnvironment = QProcessEnvironment::systemEnvironment();
    serverEnvironment.insert(QStringLiteral("TMPDIR"), dir.path());
    server.setProcessEnvironment(serverEnvironment);
    server.start(serverPath, {QStringLiteral("--fixture"), fixturePath});
    QString address;
    QElapsedTimer waiting;
    waiting.start();
    // No event loop is needed here, as waitForReadyRead pumps the process itself. It returns false
    // on a timeout or when the server exits, which ends the loop with an empty address.
    while (address.isEmpty() && waiting.elapsed() < 20000 && server.waitForReadyRead(20000)) {
        const auto match = QRegularExpression(QStringLiteral("Listening on (\\S+)"))
                               .match(QString::fromUtf8(server.readAllStandardOutput()));
        if (match.hasMatch())
            address = match.captured(1);
    }
    if (address.isEmpty()) {
        out() << "quorvel-testserver did not start (" << serverPath << ")\n";
        return 1;
    }

    // These objects refer to one another by pointer, so each is declared after those it uses and
    // destroyed before them.
    QuorvelSettings::Parameters parameters(dir.filePath(QStringLiteral("no-update")));
    QuorvelSettings::Settings settings(&parameters);
    ContactList contacts;
    ZK_Crypt crypt(&parameters, &contacts);
    WSClient client(&settings, &parameters, &crypt, &contacts);
    // The spy must exist before start(), so that the signal can't be emitted unrecorded.
    QSignalSpy auth(&client, &WSClient::auth);
    client.start(address);
    QSignalSpy ready(&client, &WSClient::contactListReceived);
    if (!auth.wait(20000)) {
        out() << "no connection\n";
        return 1;
    }
    client.sendLogin(QStringLiteral("bench"), QStringLiteral("bench-pass"));
    if (!ready.wait(60000)) {
        out() << "no sign-in\n";
        return 1;
    }
    ZK_User conversation(QJsonObject {{"id", 2}});
    // Key version 1 is the one the blob decryption below looks up, and the same conversation
    // object serves both upload and download.
    conversation.setGroupKey(1, {QDateTime::currentDateTime(), true, ZK_Crypt::genKey(32, true)});
    const FileLoader::Services services {&settings, &parameters};
    StallMeter stalls;
    // The client reads the trusted authorities once, off the GUI thread at
    // start-up; here they are read before anything is timed.
    FileLoader::fileTransferSslConfiguration();

    // The streamed blob alone: the same encryption the upload spools, then the decryption.
    qint64 blobMs = 0;
    {
        FileLoader loader(&conversation, 1, QString(), services);
        loader.setFilePath(source);
        QTemporaryFile spooled(dir.filePath(QStringLiteral("spool-XXXXXX")));
        QTemporaryFile plain(dir.filePath(QStringLiteral("plain-XXXXXX")));
        if (!spooled.open() || !plain.open())
            return 1;
        QElapsedTimer timer;
        timer.start();
        // The boundary "b" is chosen here because the length of the closing line is needed below
        // to find the end of the blob.
        if (!loader.buildUploadString(QStringLiteral("b"), spooled))
            return 1;
        // restart() reads the time before the flush and the copying below, so neither counts as
        // encryption.
        const qint64 encryptMs = timer.restart();
        spooled.flush();
        // Only the blob: the part header and the closing boundary are skipped.
        QFile body(spooled.fileName());
        body.open(QIODevice::ReadOnly);
        const QByteArray head = body.read(4096);
        // The blank line that ends the part header is four bytes long and is skipped with it.
        const int blobStart = head.indexOf("\r\n\r\n") + 4;
        // The closing line is 9 bytes. A body of 1159 bytes whose blob starts at 150 leaves 1000
        // bytes of blob.
        const qint64 blobSize = body.size() - blobStart - qstrlen("\r\n--b--\r\n");
        QTemporaryFile blob(dir.filePath(QStringLiteral("blob-XXXXXX")));
        blob.open();
        // Reading the head has moved the position past the start of the blob, so it is set back.
        body.seek(blobStart);
        for (qint64 left = blobSize; left > 0;) {
            // Copies at most 4 MiB at a time, so memory use doesn't grow with the file size.
            const QByteArray piece = body.read(qMin(left, 4 * kMiB));
            blob.write(piece);
            left -= piece.size();
        }
        blob.flush();
        // The copy into the blob file ends here; from now on only the decryption is timed.
        timer.restart();
        if (!ZK_Crypt::decrypt(&blob, &plain, conversation.groupKey(1)))
            return 1;
        const qint64 decryptMs = timer.elapsed();
        blobMs = encryptMs + decryptMs;
        out() << "streamed blob: encrypt " << mbPerSecond(size, encryptMs) << " MB/s, decrypt "
              << mbPerSecond(size, decryptMs) << " MB/s, together " << mbPerSecond(size, blobMs) << " MB/s\n";
    }

    // Resets the peak to the current resident size, so the peak below is the transfer's.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    // QFile buffers writes, so closing is what hands the "5" to the kernel. It has to happen
    // before VmHWM is read.
    clearRefs.close();
    const qint64 rssBefore = rssKiB("VmRSS:");
    const qint64 peakBefore = rssKiB("VmHWM:");
    FileLoader uploader(&conversation, 1, QString(), services);
    // Success and failure each get a spy, both connected before the upload starts, and whichever
    // has recorded something ends the wait.
    QSignalSpy uploaded(&uploader, &FileLoader::sgUploadComplete);
    QSignalSpy uploadFailed(&uploader, &FileLoader::sgInternalError);
    QElapsedTimer timer;
    timer.start();
    stalls.start();
    const CpuSpent uploadCpu(server.processId());
    uploader.sendFileByPath(source);
    // Waiting runs the event loop, which the stall meter's timer depends on. After ten minutes
    // without the signal the spies are looked at again.
    while (uploaded.isEmpty() && uploadFailed.isEmpty())
        uploaded.wait(600000);
    const qint64 uploadMs = timer.elapsed();
    const qint64 uploadStall = stalls.stop();
    // Taken before the outcome is examined, so that later work isn't charged to the upload.
    const QString uploadCpuText = uploadCpu.text();
    if (uploaded.isEmpty()) {
        out() << "upload failed: " << uploader.error() << "\n";
        return 1;
    }
    // The upload's signal carries a JSON object, and its "key" is what the download asks for.
    const QString key = uploaded.first().first().toJsonObject().value("key").toString();

    // A second loader, so the download starts without any state from the upload.
    FileLoader downloader(&conversation, 1, QString(), services);
    QSignalSpy downloaded(&downloader, &FileLoader::sgDownloadCompleted);
    QSignalSpy downloadFailed(&downloader, &FileLoader::sgInternalError);
    timer.restart();
    stalls.start();
    const CpuSpent downloadCpu(server.processId());
    downloader.downloadFile(key, true, 1);
    while (downloaded.isEmpty() && downloadFailed.isEmpty())
        downloaded.wait(600000);
    const qint64 downloadMs = timer.elapsed();
    const qint64 downloadStall = stalls.stop();
    const QString downloadCpuText = downloadCpu.text();
    if (downloaded.isEmpty()) {
        out() << "download failed: " << downloader.error() << "\n";
        return 1;
    }
    const QString target = dir.filePath(QStringLiteral("saved.bin"));
    {
        // The queue lives only in this block. It is destroyed before the time is read below, so
        // its teardown counts towards the save.
        FileSystem::DownloadManager queue(
            FileSystem::DownloadManager::Services {services, &contacts, &crypt});
        QSignalSpy saved(&queue, &FileSystem::DownloadManager::sgOpenFile);
        QSignalSpy saveFailed(&queue, &FileSystem::DownloadManager::sgErrorMsg);
        timer.restart();
        stalls.start();
        // The downloaded temporary file comes out of the spy's recorded arguments as a shared
        // pointer, and the spy keeps its own reference.
        queue.saveFile(target, downloaded.first().first().value<QSharedPointer<QTemporaryFile>>());
        while (saved.isEmpty() && saveFailed.isEmpty())
            saved.wait(600000);
    }
    const qint64 saveMs = timer.elapsed();
    const qint64 saveStall = stalls.stop();
    // Drops the spy's reference to the temporary file, which is no longer needed once the save has
    // ended.
    downloaded.clear();
    // VmHWM is a high-water mark, so this one reading covers upload, download and save together.
    const qint64 peakAfter = rssKiB("VmHWM:");
    const bool identical = sha256Of(target) == sourceDigest;

    // One file size over the sum of both times, the same basis as the blob rate. 1000 MB in 4 s up
    // and 6 s down is 100 MB/s, which is 20% of a blob rate of 500 MB/s.
    const double roundTrip = mbPerSecond(size, uploadMs + downloadMs);
    const double blobRate = mbPerSecond(size, blobMs);
    // Memory growth is counted from the larger of the two starting values, so an older peak isn't
    // charged to the transfer if the reset had no effect. With 204800 and 208896 KiB before and
    // 245760 KiB after, it is 36 MiB.
    out() << "file: " << mib << " MiB\n"
          << "upload (spool, encrypt, send): " << mbPerSecond(size, uploadMs) << " MB/s, longest stall "
          << uploadStall << " ms, " << uploadCpuText << "\n"
          << "download (receive, decrypt): " << mbPerSecond(size, downloadMs) << " MB/s, longest stall "
          << downloadStall << " ms, " << downloadCpuText << "\n"
          << "save: " << mbPerSecond(size, saveMs) << " MB/s, longest stall " << saveStall << " ms\n"
          << "round trip " << roundTrip << " MB/s = " << (blobRate > 0 ? 100.0 * roundTrip / blobRate : 0.0)
          << "% of the streamed blob (goal >= 20%)\n"
          << "peak RSS growth during the transfer: " << (peakAfter - qMax(peakBefore, rssBefore)) / 1024
          << " MiB (goal < 64 MiB; resident before " << rssBefore / 1024 << " MiB)\n"
          << "identical: " << (identical ? "yes" : "NO") << "\n";
    out().flush();
    server.terminate();
    // Gives the server up to 5 s to end before the folder holding its stored files is removed.
    server.waitForFinished(5000);
    // Only the content check decides the exit code; the speed, stall and memory goals are just
    // printed.
    return identical ? 0 : 1;
}
