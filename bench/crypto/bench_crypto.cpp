// Throughput of the crypto service: the encrypted blob, the streamed blob of a
// large file (with its peak memory), RSA-OAEP wrapping and key generation.
//
//   bench_crypto [stream size in MiB, default 256]

#include "ZK_Crypt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTextStream>

#include <cstdio>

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

double mbPerSecond(qint64 bytes, qint64 nanoseconds)
{
    return nanoseconds > 0 ? (static_cast<double>(bytes) / 1e6) / (static_cast<double>(nanoseconds) / 1e9)
                           : 0.0;
}

void benchBlob(const QByteArray &key, qint64 size, int rounds)
{
    const QByteArray payload = pattern(size);
    QElapsedTimer timer;
    qint64 encryptNs = 0;
    qint64 decryptNs = 0;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        const QByteArray blob = ZK_Crypt::encrypt(payload, key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7);
        encryptNs += timer.nsecsElapsed();
        timer.start();
        const QByteArray back = ZK_Crypt::decrypt(blob, key);
        decryptNs += timer.nsecsElapsed();
        if (back.size() != payload.size())
            qFatal("blob round trip failed");
    }
    const qint64 total = size * rounds;
    out() << QStringLiteral("blob %1 KiB: encrypt %2 MB/s, decrypt %3 MB/s, encrypt+decrypt %4 MB/s\n")
                 .arg(size / 1024)
                 .arg(mbPerSecond(total, encryptNs), 0, 'f', 1)
                 .arg(mbPerSecond(total, decryptNs), 0, 'f', 1)
                 .arg(mbPerSecond(2 * total, encryptNs + decryptNs), 0, 'f', 1);
    out().flush();
}

// The uploader's two passes (CRC, then chunks) and the downloader's decrypt.
void benchStream(const QByteArray &key, qint64 sizeMiB)
{
    QTemporaryFile plain;
    QTemporaryFile sealed;
    QTemporaryFile opened;
    if (!plain.open() || !sealed.open() || !opened.open())
        qFatal("no temporary files");
    const QByteArray block = pattern(kMiB);
    for (qint64 i = 0; i < sizeMiB; ++i)
        plain.write(block);
    plain.flush();
    const qint64 size = plain.size();
    const qint64 rssBefore = peakRssKiB();

    QElapsedTimer timer;
    timer.start();
    ZK_Crypt::Crc32Context crc = 0xFFFFFFFFu;
    plain.seek(0);
    for (QByteArray piece = plain.read(kMiB); !piece.isEmpty(); piece = plain.read(kMiB))
        crc = ZK_Crypt::CRC32(crc, piece);
    crc = ~crc;
    QByteArray crcBytes;
    for (int i = 0; i < 4; ++i)
        crcBytes.append(static_cast<char>((crc >> (8 * i)) & 0xFF));
    sealed.write(QByteArray(2, '\0'));
    plain.seek(0);
    QByteArray chunk = crcBytes + plain.read(kMiB - 4);
    for (;;) {
        const bool last = chunk.size() < kMiB || plain.pos() == size;
        sealed.write(ZK_Crypt::encrypt_chunk(chunk, key, ZK_Crypt::AES256,
                                             last ? ZK_Crypt::PaddingPKCS7 : ZK_Crypt::PaddingNone));
        if (last)
            break;
        chunk = plain.read(kMiB);
        if (chunk.isEmpty())
            break;
    }
    sealed.flush();
    const qint64 encryptNs = timer.nsecsElapsed();

    timer.start();
    const bool ok = ZK_Crypt::decrypt(&sealed, &opened, key);
    opened.flush();
    const qint64 decryptNs = timer.nsecsElapsed();
    if (!ok || opened.size() != size)
        qFatal("streamed round trip failed");
    const qint64 rssAfter = peakRssKiB();

    out() << QStringLiteral("stream %1 MiB: encrypt (CRC pass + chunks) %2 MB/s, decrypt (with CRC) %3 MB/s, "
                            "peak RSS %4 MiB -> %5 MiB (growth %6 MiB)\n")
                 .arg(sizeMiB)
                 .arg(mbPerSecond(size, encryptNs), 0, 'f', 1)
                 .arg(mbPerSecond(size, decryptNs), 0, 'f', 1)
                 .arg(rssBefore / 1024.0, 0, 'f', 1)
                 .arg(rssAfter / 1024.0, 0, 'f', 1)
                 .arg((rssAfter - rssBefore) / 1024.0, 0, 'f', 1);
    out().flush();
}

void benchRsa()
{
    QElapsedTimer timer;
    const int pairs = 3;
    std::pair<QByteArray, QByteArray> pair;
    timer.start();
    for (int i = 0; i < pairs; ++i)
        pair = ZK_Crypt::generateRsaKeys();
    out() << QStringLiteral("RSA-4096 key generation: %1 s per pair (%2 pairs)\n")
                 .arg(timer.nsecsElapsed() / 1e9 / pairs, 0, 'f', 2)
                 .arg(pairs);
    out().flush();

    const QByteArray groupKey = ZK_Crypt::genKey(32, true);
    const int rounds = 200;
    QByteArray wrapped;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        wrapped = ZK_Crypt::RSA_Encrypt(groupKey, pair.first);
    const qint64 wrapNs = timer.nsecsElapsed();
    timer.start();
    for (int i = 0; i < rounds / 4; ++i) {
        if (ZK_Crypt::RSA_Decrypt(wrapped, pair.second) != groupKey)
            qFatal("RSA round trip failed");
    }
    const qint64 unwrapNs = timer.nsecsElapsed();
    out() << QStringLiteral("RSA-OAEP wrap: %1 per s, unwrap: %2 per s\n")
                 .arg(rounds / (wrapNs / 1e9), 0, 'f', 0)
                 .arg((rounds / 4) / (unwrapNs / 1e9), 0, 'f', 0);
    out().flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 streamMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    const QByteArray key = ZK_Crypt::genKey(32, true);
    // The stream first, so that its peak memory is not hidden by the others.
    benchStream(key, streamMiB > 0 ? streamMiB : 256);
    benchBlob(key, 1024, 20000);
    benchBlob(key, kMiB, 200);
    benchRsa();
    return 0;
}
