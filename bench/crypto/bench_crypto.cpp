// Throughput of the crypto service: the encrypted blob, the streamed blob of a
// large file (with its peak memory), RSA-OAEP wrapping and key generation.
//
//   bench_crypto [stream size in MiB, default 256]
//   bench_crypto rsa      (the RSA figures alone)
//
// Rates are taken on this thread's processor time (user + system, like
// `openssl speed`), so a machine busy with other work does not skew the
// comparisons; wall-clock rates are printed beside them. The goals at the end
// compare figures of this one run: the 1 MiB blob against raw AES-256-ECB
// (measured here through the same cipher interface, and by `openssl speed`
// when the tool is there), the streamed blob against the in-memory blob, the
// RSA wrap against `openssl speed rsa4096`'s public-key rate.

#include "AllocatorTuning.h"
#include "Parameters.h"
#include "ZK_Crypt.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextStream>

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Peak resident memory of this process so far, in KiB.
qint64 peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QByteArray pattern(qint64 size)
{
    QByteArray bytes(static_cast<int>(size), '\0');
    QRandomGenerator(42).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// Processor time of this thread, in nanoseconds.
qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Wall-clock and processor time of one measured stretch.
class Stopwatch
{
public:
    void start()
    {
        m_wall.start();
        m_cpuStart = threadCpuNs();
    }
    qint64 cpuNs() const { return threadCpuNs() - m_cpuStart; }
    qint64 wallNs() const { return m_wall.nsecsElapsed(); }

private:
    QElapsedTimer m_wall;
    qint64 m_cpuStart = 0;
};

struct Rates
{
    double encrypt = 0; // MB/s of processor time
    double decrypt = 0;
    double both = 0;
    double copy = 0; // the stream's devices: a plain copy, no cipher, as the ceiling
};

double mbPerSecond(qint64 bytes, qint64 nanoseconds)
{
    return nanoseconds > 0 ? (static_cast<double>(bytes) / 1e6) / (static_cast<double>(nanoseconds) / 1e9)
                           : 0.0;
}

Rates benchBlob(const QByteArray &key, qint64 size, int rounds)
{
    const QByteArray payload = pattern(size);
    Stopwatch watch;
    qint64 encryptNs = 0;
    qint64 decryptNs = 0;
    qint64 wallNs = 0;
    for (int i = 0; i < rounds; ++i) {
        watch.start();
        const QByteArray blob = ZK_Crypt::encrypt(payload, key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7);
        encryptNs += watch.cpuNs();
        wallNs += watch.wallNs();
        watch.start();
        const QByteArray back = ZK_Crypt::decrypt(blob, key);
        decryptNs += watch.cpuNs();
        wallNs += watch.wallNs();
        if (back.size() != payload.size())
            qFatal("blob round trip failed");
    }
    const qint64 total = size * rounds;
    Rates rates;
    rates.encrypt = mbPerSecond(total, encryptNs);
    rates.decrypt = mbPerSecond(total, decryptNs);
    rates.both = mbPerSecond(2 * total, encryptNs + decryptNs);
    out() << QStringLiteral("blob %1 KiB: encrypt %2 MB/s, decrypt %3 MB/s, encrypt+decrypt %4 MB/s "
                            "(wall clock %5 MB/s)\n")
                 .arg(size / 1024)
                 .arg(rates.encrypt, 0, 'f', 1)
                 .arg(rates.decrypt, 0, 'f', 1)
                 .arg(rates.both, 0, 'f', 1)
                 .arg(mbPerSecond(2 * total, wallNs), 0, 'f', 1);
    out().flush();
    return rates;
}

// Raw AES-256-ECB over 1 MiB through the cipher interface the blob uses.
double benchRawAes(const QByteArray &key, int rounds)
{
    const QByteArray payload = pattern(kMiB);
    QByteArray cipher(payload.size(), Qt::Uninitialized);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr,
                      reinterpret_cast<const unsigned char *>(key.constData()), nullptr, 1);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Stopwatch watch;
    watch.start();
    int written = 0;
    for (int i = 0; i < rounds; ++i)
        EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &written,
                         reinterpret_cast<const unsigned char *>(payload.constData()), payload.size());
    const qint64 ns = watch.cpuNs();
    EVP_CIPHER_CTX_free(ctx);
    const double rate = mbPerSecond(kMiB * rounds, ns);
    out() << QStringLiteral("raw AES-256-ECB, 1 MiB (same interface, this process): %1 MB/s\n")
                 .arg(rate, 0, 'f', 1);
    out().flush();
    return rate;
}

// `openssl speed -evp aes-256-ecb` (it counts processor time too); 0 when
// the tool is missing.
double opensslSpeed()
{
    QProcess speed;
    speed.start(QStringLiteral("openssl"),
                {QStringLiteral("speed"), QStringLiteral("-evp"), QStringLiteral("aes-256-ecb"),
                 QStringLiteral("-bytes"), QStringLiteral("16384"), QStringLiteral("-seconds"),
                 QStringLiteral("2")});
    if (!speed.waitForFinished(60000))
        return 0;
    const QString text = QString::fromLocal8Bit(speed.readAllStandardOutput());
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("AES-256-ECB\\s+([0-9.]+)k")).match(text);
    if (!match.hasMatch())
        return 0;
    const double rate = match.captured(1).toDouble() * 1000 / 1e6;
    out() << QStringLiteral("openssl speed -evp aes-256-ecb -bytes 16384: %1 MB/s\n").arg(rate, 0, 'f', 1);
    out().flush();
    return rate;
}

// The uploader's two passes (CRC, then chunks through encrypt_chunk) and the
// downloader's decrypt, from device to device: temporary files (what the file
// transfer does, kernel file writes included) or memory buffers (the streamed
// code alone). The producer reads into one reused buffer, as an uploader should.
Rates benchStream(const QByteArray &key, qint64 sizeMiB, bool inFiles)
{
    QTemporaryFile plainFile;
    QTemporaryFile sealedFile;
    QTemporaryFile openedFile;
    QByteArray plainBytes;
    QByteArray sealedBytes;
    QByteArray openedBytes;
    QBuffer plainBuffer(&plainBytes);
    QBuffer sealedBuffer(&sealedBytes);
    QBuffer openedBuffer(&openedBytes);
    if (!inFiles) {
        // Touched once before the clock runs: first use of fresh pages costs
        // a page fault each, which is the system's price, not the stream's.
        for (QByteArray *bytes : {&plainBytes, &sealedBytes, &openedBytes}) {
            bytes->reserve(static_cast<int>(sizeMiB * kMiB + 32));
            bytes->fill('\0', static_cast<int>(sizeMiB * kMiB + 32));
            bytes->resize(0);
        }
    }
    QIODevice &plain = inFiles ? static_cast<QIODevice &>(plainFile) : plainBuffer;
    QIODevice &sealed = inFiles ? static_cast<QIODevice &>(sealedFile) : sealedBuffer;
    QIODevice &opened = inFiles ? static_cast<QIODevice &>(openedFile) : openedBuffer;
    const bool openedAll = inFiles ? plainFile.open() && sealedFile.open() && openedFile.open()
                                   : plainBuffer.open(QIODevice::ReadWrite)
            && sealedBuffer.open(QIODevice::ReadWrite) && openedBuffer.open(QIODevice::ReadWrite);
    if (!openedAll)
        qFatal("no devices for the stream");
    const QByteArray block = pattern(kMiB);
    for (qint64 i = 0; i < sizeMiB; ++i)
        plain.write(block);
    if (inFiles)
        plainFile.flush();
    const qint64 size = plain.size();
    const qint64 rssBefore = peakRssKiB();

    Stopwatch watch;
    watch.start();
    QByteArray chunk(static_cast<int>(kMiB), Qt::Uninitialized);
    ZK_Crypt::Crc32Context crc = 0xFFFFFFFFu;
    plain.seek(0);
    for (;;) {
        chunk.resize(static_cast<int>(kMiB));
        const qint64 read = plain.read(chunk.data(), kMiB);
        if (read <= 0)
            break;
        chunk.resize(static_cast<int>(read));
        crc = ZK_Crypt::CRC32(crc, chunk);
    }
    crc = ~crc;
    sealed.write(QByteArray(2, '\0'));
    plain.seek(0);
    chunk.resize(static_cast<int>(kMiB));
    for (int i = 0; i < 4; ++i)
        chunk[i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    qint64 read = plain.read(chunk.data() + 4, kMiB - 4);
    chunk.resize(4 + static_cast<int>(qMax<qint64>(0, read)));
    for (;;) {
        const bool last = chunk.size() < kMiB || plain.pos() == size;
        sealed.write(ZK_Crypt::encrypt_chunk(chunk, key, ZK_Crypt::AES256,
                                             last ? ZK_Crypt::PaddingPKCS7 : ZK_Crypt::PaddingNone));
        if (last)
            break;
        chunk.resize(static_cast<int>(kMiB));
        read = plain.read(chunk.data(), kMiB);
        if (read <= 0)
            break;
        chunk.resize(static_cast<int>(read));
    }
    if (inFiles)
        sealedFile.flush();
    const qint64 encryptNs = watch.cpuNs();
    const qint64 encryptWallNs = watch.wallNs();

    watch.start();
    const bool ok = ZK_Crypt::decrypt(&sealed, &opened, key);
    if (inFiles)
        openedFile.flush();
    const qint64 decryptNs = watch.cpuNs();
    const qint64 decryptWallNs = watch.wallNs();
    if (!ok || opened.size() != size)
        qFatal("streamed round trip failed");
    const qint64 rssAfter = peakRssKiB();

    // The same devices with no cipher: the plain file copied in the stream's
    // pieces (reads and writes of 1 MiB), which is what the stream cannot beat.
    QTemporaryFile copiedFile;
    QByteArray copiedBytes;
    QBuffer copiedBuffer(&copiedBytes);
    if (!inFiles) {
        copiedBytes.fill('\0', static_cast<int>(size));
        copiedBytes.resize(0);
    }
    QIODevice &copied = inFiles ? static_cast<QIODevice &>(copiedFile) : copiedBuffer;
    if (!(inFiles ? copiedFile.open() : copiedBuffer.open(QIODevice::ReadWrite)))
        qFatal("no device for the plain copy");
    plain.seek(0);
    chunk.resize(static_cast<int>(kMiB));
    watch.start();
    for (;;) {
        const qint64 got = plain.read(chunk.data(), kMiB);
        if (got <= 0 || copied.write(chunk.constData(), got) != got)
            break;
    }
    if (inFiles)
        copiedFile.flush();
    const qint64 copyNs = watch.cpuNs();
    if (copied.size() != size)
        qFatal("plain copy failed");

    Rates rates;
    rates.encrypt = mbPerSecond(size, encryptNs);
    rates.decrypt = mbPerSecond(size, decryptNs);
    rates.copy = mbPerSecond(size, copyNs);
    out() << QStringLiteral(
                 "stream %1 MiB %9: encrypt (CRC pass + chunks) %2 MB/s, decrypt (with CRC) %3 MB/s "
                 "(wall clock %4 / %5 MB/s), peak RSS %6 MiB -> %7 MiB (growth %8 MiB)\n")
                 .arg(sizeMiB)
                 .arg(rates.encrypt, 0, 'f', 1)
                 .arg(rates.decrypt, 0, 'f', 1)
                 .arg(mbPerSecond(size, encryptWallNs), 0, 'f', 1)
                 .arg(mbPerSecond(size, decryptWallNs), 0, 'f', 1)
                 .arg(rssBefore / 1024.0, 0, 'f', 1)
                 .arg(rssAfter / 1024.0, 0, 'f', 1)
                 .arg((rssAfter - rssBefore) / 1024.0, 0, 'f', 1)
                 .arg(inFiles ? QStringLiteral("file to file") : QStringLiteral("memory to memory"));
    out() << QStringLiteral("plain copy %1 MiB %2, 1 MiB pieces, no cipher: %3 MB/s\n")
                 .arg(sizeMiB)
                 .arg(inFiles ? QStringLiteral("file to file") : QStringLiteral("memory to memory"))
                 .arg(rates.copy, 0, 'f', 1);
    out().flush();
    return rates;
}

void printGoal(const QString &what, double value, double reference, double goalPercent)
{
    if (reference <= 0)
        return;
    const double percent = 100.0 * value / reference;
    out() << QStringLiteral("goal: %1: %2% (goal >= %3%) %4\n")
                 .arg(what)
                 .arg(percent, 0, 'f', 0)
                 .arg(goalPercent, 0, 'f', 0)
                 .arg(percent >= goalPercent ? QStringLiteral("met") : QStringLiteral("MISSED"));
}

void printCeiling(const QString &devices, const Rates &stream, const Rates &blob)
{
    if (stream.copy <= 0 || blob.encrypt <= 0 || blob.decrypt <= 0)
        return;
    const auto ceiling = [&](double blobRate) { return 100.0 / (1.0 + blobRate / stream.copy); };
    out() << QStringLiteral("ceiling, %1: a plain copy runs at %2% of the blob encrypt; a one-thread stream "
                            "reaches at most %3% of the blob encrypt and %4% of the blob decrypt "
                            "(measured: %5% and %6%)\n")
                 .arg(devices)
                 .arg(100.0 * stream.copy / blob.encrypt, 0, 'f', 0)
                 .arg(ceiling(blob.encrypt), 0, 'f', 0)
                 .arg(ceiling(blob.decrypt), 0, 'f', 0)
                 .arg(100.0 * stream.encrypt / blob.encrypt, 0, 'f', 0)
                 .arg(100.0 * stream.decrypt / blob.decrypt, 0, 'f', 0);
}

// Processor time of the whole process, in nanoseconds.
qint64 processCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct RsaRates
{
    double wrap = 0; // per second of process CPU
    double unwrap = 0;
    double sessionUnwrap = 0;
};

// `openssl speed rsa4096`'s public-key (verify) and private-key (sign)
// operations per second, processor time; zeros when the tool is missing.
std::pair<double, double> opensslRsaSpeed()
{
    QProcess speed;
    speed.start(QStringLiteral("openssl"),
                {QStringLiteral("speed"), QStringLiteral("-seconds"), QStringLiteral("2"),
                 QStringLiteral("rsa4096")});
    if (!speed.waitForFinished(60000))
        return {0, 0};
    const QString text = QString::fromLocal8Bit(speed.readAllStandardOutput());
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("rsa\\s+4096 bits\\s+\\S+s\\s+\\S+s\\s+([0-9.]+)\\s+([0-9.]+)"))
              .match(text);
    if (!match.hasMatch())
        return {0, 0};
    const double sign = match.captured(1).toDouble();
    const double verify = match.captured(2).toDouble();
    out() << QStringLiteral("openssl speed rsa4096: public-key %1 per s, private-key %2 per s\n")
                 .arg(verify, 0, 'f', 0)
                 .arg(sign, 0, 'f', 0);
    out().flush();
    return {verify, sign};
}

// One RSA operation repeated: rate per second of process CPU and of wall clock.
template<class Operation> double rsaRate(const QString &what, int rounds, Operation operation)
{
    QElapsedTimer wall;
    wall.start();
    const qint64 cpuStart = processCpuNs();
    for (int i = 0; i < rounds; ++i)
        operation();
    const qint64 cpuNs = processCpuNs() - cpuStart;
    const qint64 wallNs = wall.nsecsElapsed();
    const double rate = cpuNs > 0 ? rounds / (cpuNs / 1e9) : 0;
    out() << QStringLiteral("%1: %2 per s of process CPU (%3 ms each; wall clock %4 per s)\n")
                 .arg(what)
                 .arg(rate, 0, 'f', 0)
                 .arg(cpuNs / 1e6 / rounds, 0, 'f', 3)
                 .arg(rounds / (wallNs / 1e9), 0, 'f', 0);
    out().flush();
    return rate;
}

RsaRates benchRsa()
{
    QElapsedTimer timer;
    const int pairs = 3;
    std::pair<QByteArray, QByteArray> pair;
    const qint64 cpuStart = processCpuNs();
    timer.start();
    for (int i = 0; i < pairs; ++i)
        pair = ZK_Crypt::generateRsaKeys();
    out() << QStringLiteral(
                 "RSA-4096 key generation: %1 s per pair of process CPU, wall clock %2 s (%3 pairs)\n")
                 .arg((processCpuNs() - cpuStart) / 1e9 / pairs, 0, 'f', 2)
                 .arg(timer.nsecsElapsed() / 1e9 / pairs, 0, 'f', 2)
                 .arg(pairs);
    out().flush();

    const QByteArray groupKey = ZK_Crypt::genKey(32, true);
    QByteArray wrapped;
    RsaRates rates;
    rates.wrap = rsaRate(QStringLiteral("RSA-OAEP wrap (a peer's public key)"), 4000,
                         [&] { wrapped = ZK_Crypt::RSA_Encrypt(groupKey, pair.first); });
    rates.unwrap = rsaRate(QStringLiteral("RSA-OAEP unwrap (a call pair's private key)"), 100, [&] {
        if (ZK_Crypt::RSA_Decrypt(wrapped, pair.second) != groupKey)
            qFatal("RSA round trip failed");
    });
    // What sign-in does for every group-key version it is given.
    QuorvelSettings::Parameters parameters {QString()};
    parameters.setPrivateKey(pair.second);
    ZK_Crypt crypt(&parameters);
    const QByteArray wrappedText = wrapped.toBase64();
    rates.sessionUnwrap = rsaRate(QStringLiteral("group-key unwrap (the session's private key)"), 100, [&] {
        if (crypt.decodeGroupKey(wrappedText) != groupKey)
            qFatal("group-key round trip failed");
    });
    return rates;
}

void printRsaGoals(const RsaRates &rsa, double opensslPublic, double opensslPrivate)
{
    printGoal(QStringLiteral("RSA-OAEP wrap / openssl speed rsa4096 public-key"), rsa.wrap, opensslPublic,
              80);
    if (opensslPrivate > 0)
        out() << QStringLiteral("group-key unwrap / openssl speed rsa4096 private-key: %1%\n")
                     .arg(100.0 * rsa.sessionUnwrap / opensslPrivate, 0, 'f', 0);
}

} // namespace

int main(int argc, char **argv)
{
    QuorvelCommon::tuneAllocator();
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "rsa") {
        const RsaRates rsa = benchRsa();
        const auto [opensslPublic, opensslPrivate] = opensslRsaSpeed();
        printRsaGoals(rsa, opensslPublic, opensslPrivate);
        out().flush();
        return 0;
    }
    const qint64 streamMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    const QByteArray key = ZK_Crypt::genKey(32, true);
    // The stream first, so that its peak memory is not hidden by the others.
    const Rates stream = benchStream(key, streamMiB > 0 ? streamMiB : 256, true);
    const Rates streamInMemory = benchStream(key, 64, false);
    benchBlob(key, 1024, 20000);
    const Rates blob = benchBlob(key, kMiB, 400);
    const double raw = benchRawAes(key, 400);
    const double openssl = opensslSpeed();
    const RsaRates rsa = benchRsa();
    const auto [opensslPublic, opensslPrivate] = opensslRsaSpeed();

    printGoal(QStringLiteral("blob 1 MiB encrypt+decrypt / raw AES-256-ECB (this process)"), blob.both, raw,
              70);
    printGoal(QStringLiteral("blob 1 MiB encrypt+decrypt / openssl speed"), blob.both, openssl, 70);
    printRsaGoals(rsa, opensslPublic, opensslPrivate);
    printGoal(QStringLiteral("stream encrypt / blob encrypt, file to file"), stream.encrypt, blob.encrypt,
              40);
    printGoal(QStringLiteral("stream decrypt / blob decrypt, file to file"), stream.decrypt, blob.decrypt,
              40);
    printGoal(QStringLiteral("stream encrypt / blob encrypt, memory to memory"), streamInMemory.encrypt,
              blob.encrypt, 40);
    printGoal(QStringLiteral("stream decrypt / blob decrypt, memory to memory"), streamInMemory.decrypt,
              blob.decrypt, 40);
    // What the devices allow. On one thread a stream does the blob's work and
    // at least a plain copy (one read and one write of every byte), one after
    // the other, so it cannot beat 1 / (1 + blob rate / copy rate) of the blob;
    // the encrypt also reads the plain bytes a second time (the CRC leads).
    printCeiling(QStringLiteral("file to file"), stream, blob);
    printCeiling(QStringLiteral("memory to memory"), streamInMemory, blob);
    out().flush();
    return 0;
}
