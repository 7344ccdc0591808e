/*
 * Checks that a file encrypted in 1 MiB chunks gives the same bytes as encrypting it whole in
 * memory, and that decryption turns down spoiled input. produceStream builds the chunked form from
 * a device; streamEqualsBlob compares it with ZK_Crypt::encrypt, then decrypts it both in memory
 * and from device to device. The failure rows start from one good blob, change it or its key, and
 * look at the return value, the log and what is left in the output.
 */
#include "LogCapture.h"
#include "TestRunner.h"
#include "ZK_Crypt.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QtTest>

namespace {

// A multiple of the 16-byte AES block, so a full chunk can go through with PaddingNone.
constexpr int kMiB = 1024 * 1024;

QByteArray streamKey()
{
    return QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
}

QByteArray content(int size)
{
    QByteArray bytes(size, '\0');
    // Seeding with the size repeats the same bytes on each run. Only whole 4-byte words are
    // filled, so up to three bytes at the end stay zero: size 1 is a single zero byte.
    QRandomGenerator(size).fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// The file upload's producer: a CRC pass, then the chunks through encrypt_chunk.
QByteArray produceStream(QIODevice *file, const QByteArray &key)
{
    // The running value passes from piece to piece and is inverted once at the end. An empty file
    // skips the loop and ends with ~0xFFFFFFFF = 0.
    ZK_Crypt::Crc32Context crc = 0xFFFFFFFFu;
    file->seek(0);
    for (QByteArray piece = file->read(kMiB); !piece.isEmpty(); piece = file->read(kMiB))
        crc = ZK_Crypt::CRC32(crc, piece);
    crc = ~crc;
    QByteArray crcBytes;
    for (int i = 0; i < 4; ++i)
        crcBytes.append(static_cast<char>((crc >> (8 * i)) & 0xFF));

    QByteArray stream(2, '\0');
    file->seek(0);
    // The CRC, low byte first, takes four bytes of the first chunk, so 1 MiB - 4 bytes of the file
    // complete it and the later chunks start on a block boundary.
    QByteArray chunk = crcBytes + file->read(kMiB - 4);
    // A file that ends exactly with a chunk gives a full read, not a short one, so the position
    // has to decide. At 2 MiB - 4 bytes the second read is full; without this check no chunk would
    // be padded.
    auto lastOr = [file](bool last) { return last || file->pos() == file->size(); };
    stream += ZK_Crypt::encrypt_chunk(chunk, key, ZK_Crypt::AES256,
                                      lastOr(false) ? ZK_Crypt::PaddingPKCS7 : ZK_Crypt::PaddingNone);
    for (chunk = file->read(kMiB); !chunk.isEmpty(); chunk = file->read(kMiB)) {
        const bool last = lastOr(chunk.size() < kMiB);
        stream += ZK_Crypt::encrypt_chunk(chunk, key, ZK_Crypt::AES256,
                                          last ? ZK_Crypt::PaddingPKCS7 : ZK_Crypt::PaddingNone);
    }
    return stream;
}

} // namespace

class TestCryptStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The streamed blob is the in-memory blob of the whole file, byte for
    // byte, around every chunk boundary.
    void streamEqualsBlob_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("streamSize");
        // Expected size: 2 header bytes, then CRC and content padded up to a multiple of 16, with
        // a whole extra block if they already are one. So 0 bytes give 2 + 16, and 1 MiB - 4 gives
        // 2 + 1 MiB + 16.
        QTest::newRow("empty file") << 0 << 18;
        QTest::newRow("one byte") << 1 << 18;
        QTest::newRow("1 MiB - 20: ends at the chunk") << kMiB - 20 << 2 + kMiB;
        QTest::newRow("1 MiB - 5: one padding byte") << kMiB - 5 << 2 + kMiB;
        QTest::newRow("1 MiB - 4: padding block alone") << kMiB - 4 << 2 + kMiB + 16;
        QTest::newRow("1 MiB - 3") << kMiB - 3 << 2 + kMiB + 16;
        QTest::newRow("2 MiB - 4: second chunk full") << 2 * kMiB - 4 << 2 + 2 * kMiB + 16;
        QTest::newRow("2 MiB + 5") << 2 * kMiB + 5 << 2 + 2 * kMiB + 16;
    }
    void streamEqualsBlob()
    {
        QFETCH(int, size);
        QFETCH(int, streamSize);
        const QByteArray plain = content(size);
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write(plain), qint64(size));

        const QByteArray stream = produceStream(&file, streamKey());
        QCOMPARE(stream.size(), streamSize);
        QVERIFY(stream == ZK_Crypt::encrypt(plain, streamKey(), ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7));
        QVERIFY(ZK_Crypt::decrypt(stream, streamKey()) == plain);

        QBuffer in;
        in.setData(stream);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QTemporaryFile out;
        QVERIFY(out.open());
        QVERIFY(ZK_Crypt::decrypt(&in, &out, streamKey()));
        // Writing left the position at the end, where readAll would find nothing.
        QVERIFY(out.seek(0));
        QVERIFY(out.readAll() == plain);
    }

    void streamFailures_data()
    {
        // 5000 bytes and the CRC make 5004, padded to 5008, so the blob is 5010 bytes long.
        const QByteArray good
            = ZK_Crypt::encrypt(content(5000), streamKey(), ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7);
        QByteArray typeTwo = good;
        typeTwo[1] = '\x02';

        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QByteArray>("key");
        // Looked for as a substring of the log, so these texts must match the logged wording
        // letter by letter.
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("outEmpty");
        QTest::newRow("six bytes") << good.left(6) << streamKey()
                                   << QStringLiteral("ecnryptedData->size() <= 6") << true;
        QTest::newRow("type 2") << typeTwo << streamKey() << QStringLiteral("wrong enc type 2") << true;
        QTest::newRow("one byte past a block")
            << good + 'x' << streamKey() << QStringLiteral("wrong crc") << true;
        QTest::newRow("cut inside a block")
            << good.left(good.size() - 5) << streamKey() << QStringLiteral("wrong crc") << true;
        QTest::newRow("key of 31 bytes") << good << streamKey().left(31) << QStringLiteral("refused") << true;
        // Output is written before the CRC can be compared, so here and in the next row a failed
        // decrypt leaves bytes behind; a caller must discard them on false.
        QTest::newRow("other key: garbage stays")
            << good << QByteArray(32, 'k') << QStringLiteral("wrong crc") << false;
        QTest::newRow("last block dropped")
            << good.left(good.size() - 16) << streamKey() << QStringLiteral("wrong crc") << false;
    }
    void streamFailures()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QByteArray, key);
        QFETCH(QString, logged);
        QFETCH(bool, outEmpty);
        QBuffer in;
        in.setData(stream);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QBuffer out;
        QVERIFY(out.open(QIODevice::ReadWrite));
        LogCapture log;
        QVERIFY(!ZK_Crypt::decrypt(&in, &out, key));
        QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
        QCOMPARE(out.data().isEmpty(), outEmpty);
    }

    void chunkOfUnknownTypeIsEmpty()
    {
        // Two whole blocks, so PaddingNone suits the length and the unknown type is what empties
        // the result.
        QByteArray chunk(32, 'c');
        QCOMPARE(
            ZK_Crypt::encrypt_chunk(chunk, streamKey(), ZK_Crypt::EncryptionType(1), ZK_Crypt::PaddingNone),
            QByteArray());
    }

    void inMemoryVariantMakesTheSameBlob()
    {
        const QByteArray payload("payload of the in-memory variant");
        // The four bytes in front hold the place of the CRC and are not content: the result must
        // equal the blob of the payload alone.
        QByteArray data = QByteArray(4, '\0') + payload;
        QByteArray out;
        QVERIFY(ZK_Crypt::encrypt_mem_opimized(data, streamKey(), ZK_Crypt::AES256, out));
        QCOMPARE(out, ZK_Crypt::encrypt(payload, streamKey(), ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestCryptStream)
#include "tst_crypt_stream.moc"
