/*
 * Checks the encrypted blob format against blobs made elsewhere, then through round trips, refused
 * input and the padding helpers on their own. A blob is two header bytes, the second being the
 * encryption type, followed by AES-256-ECB ciphertext of a frame made of a four-byte CRC, the
 * payload and padding. Functions ending in _data build rows, and Qt Test runs the function of the
 * matching name once per row, with QFETCH reading the columns. The tests share nothing but the two
 * fixed keys, so they do not depend on their order.
 */
#include "LogCapture.h"
#include "TestRunner.h"
#include "ZK_Crypt.h"

#include <QtTest>

namespace {

// The fixed test key 00 01 02 ... 1f.
QByteArray testKey()
{
    // The 32 bytes all differ, so a key read in the wrong order or from the wrong offset changes
    // the result.
    QByteArray key;
    for (int i = 0; i < 32; ++i)
        key.append(static_cast<char>(i));
    return key;
}

QByteArray otherKey()
{
    // Also 32 bytes long, so it gets past the refusal of short keys and fails later, at the CRC
    // comparison.
    return QByteArray(32, '\x5a');
}

} // namespace

// Expected blobs were made with Python's zlib and the openssl command line
// (enc -aes-256-ecb -nopad), not with our code.
class TestCryptBlob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knownBlobs_data()
    {
        QTest::addColumn<QByteArray>("payload");
        // Kept as int and cast to PaddingType in the test: 1 selects PKCS7, 0 the legacy padding.
        QTest::addColumn<int>("padding");
        QTest::addColumn<QByteArray>("blobHex");
        // No payload leaves 4 CRC bytes, 12 padding bytes fill the block, and the header makes it
        // 2 + 16 = 18.
        QTest::newRow("empty, pkcs7: 18 bytes")
            << QByteArray() << 1 << QByteArray("00004c83252b5a184fad44497706daa113d9");
        QTest::newRow("empty, legacy")
            << QByteArray() << 0 << QByteArray("00003f62c42519fcdb8f8580b1d73c0aead6");
        // 4 + 12 already fills a block, yet 16 more bytes are added, because the last byte must be
        // a padding count. The blob is 2 + 32 = 34 bytes.
        QTest::newRow("12 bytes, pkcs7: whole padding block")
            << QByteArray("hello world!") << 1
            << QByteArray("000044940f41bd38328490e341d84e19b2b49f3b7504926f8bd36e3118e903a4cd4a");
        QTest::newRow("12 bytes, legacy: whole padding block")
            << QByteArray("hello world!") << 0
            << QByteArray("000044940f41bd38328490e341d84e19b2b42b347c88e5c9c8ff0b7a121b687bd06d");
        // 4 + 13 = 17, so 15 bytes complete the second block. The first ciphertext block equals
        // that of the legacy row below, since the paddings differ only in the second.
        QTest::newRow("13 bytes, pkcs7: 15 padding bytes")
            << QByteArray("hello world!!") << 1
            << QByteArray("0000d86d850ca71b95e4bc14dfb0808b0c85caef675bce76924d1d7aa70dc1b15f34");
        QTest::newRow("13 bytes, legacy") << QByteArray("hello world!!") << 0
                                          << QByteArray("0000d86d850ca71b95e4bc14dfb0808b0c854eb61463b6cf70"
                                                        "1f3c70890270cebb84");
        // Six Cyrillic letters take 12 bytes, so the last block is pure padding and matches the
        // one in the "hello world!" PKCS7 row.
        QTest::newRow("utf-8 text, pkcs7")
            << QStringLiteral("привет").toUtf8() << 1
            << QByteArray("0000cb10ed96d40928a9e827fc95a8e9ceec9f3b7504926f8bd36e3118e903a4cd4a");
        // 4 + 66 = 70, plus 10 padding bytes, gives five blocks and a blob of 82 bytes.
        QTest::newRow("66 bytes, several blocks")
            << QByteArray("0123456789abcdef0123456789abcdefX0123456789abcdef0123456789abcdefX") << 1
            << QByteArray(
                   "0000ffbb899753026d40f3536d5d072c70bdf2f006cfa35b16630a8c23e6a8822b718346c3900270d36c4a276"
                   "0db396e08ab645861ebf008d0e0bf45606c9c95c352cf983fa17aee47882c90b14701757818");
    }
    void knownBlobs()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, padding);
        QFETCH(QByteArray, blobHex);
        const QByteArray blob
            = ZK_Crypt::encrypt(payload, testKey(), ZK_Crypt::AES256, ZK_Crypt::PaddingType(padding));
        // An exact match works because the format has no random part. The decrypt below starts
        // from the expected hex, not from blob, so the same mistake in both directions cannot
        // cancel out.
        QCOMPARE(blob.toHex(), blobHex);
        // Either padding opens with the same decrypt.
        QCOMPARE(ZK_Crypt::decrypt(QByteArray::fromHex(blobHex), testKey()), payload);
    }

    // Only the first 32 bytes of a longer key count.
    void longerKeyUsesFirst32Bytes()
    {
        // 32 + 12 = 44 bytes; the tail must change neither the blob nor which key opens it.
        const QByteArray longKey = testKey() + QByteArray("ignored tail");
        const QByteArray blob
            = ZK_Crypt::encrypt("payload", longKey, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7);
        QCOMPARE(blob, ZK_Crypt::encrypt("payload", testKey(), ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7));
        QCOMPARE(ZK_Crypt::decrypt(blob, testKey()), QByteArray("payload"));
    }

    void roundTripAllShortLengths()
    {
        // The frame is exactly full at lengths 12, 28 and 44, so the range crosses several block
        // boundaries.
        for (int length = 0; length <= 50; ++length) {
            const QByteArray payload(length, static_cast<char>('a' + length % 26));
            for (auto padding : {ZK_Crypt::PaddingLegacy, ZK_Crypt::PaddingPKCS7}) {
                const QByteArray blob = ZK_Crypt::encrypt(payload, testKey(), ZK_Crypt::AES256, padding);
                QCOMPARE((blob.size() - 2) % 16, 0);
                // Strictly greater, because at least one padding byte follows the CRC and payload.
                // At length 12 this is 32 > 16.
                QVERIFY(blob.size() - 2 > 4 + length);
                QCOMPARE(ZK_Crypt::decrypt(blob, testKey()), payload);
            }
        }
    }

    void decryptFailures_data()
    {
        // 29 characters plus 4 CRC bytes make 33, padded to 48, so this blob is 50 bytes long. The
        // cut and extended rows below rely on that size.
        const QByteArray good = ZK_Crypt::encrypt("a secret text of three blocks", testKey(),
                                                  ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7);
        QByteArray flipped = good;
        // Index 10 lies past the two header bytes, inside the first ciphertext block. ECB confines
        // the damage to that block, and the CRC still has to catch it.
        flipped[10] = static_cast<char>(flipped.at(10) ^ 0x01);
        QByteArray typeOne = good;
        typeOne[1] = '\x01';

        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("logged");
        // Two header bytes and four more cannot hold a whole cipher block; such short input
        // returns empty without a log line.
        QTest::newRow("six bytes: silent") << good.left(6) << testKey() << QString();
        QTest::newRow("empty: silent") << QByteArray() << testKey() << QString();
        QTest::newRow("type 1") << typeOne << testKey() << QStringLiteral("wrong enc type 1");
        QTest::newRow("other key") << good << otherKey() << QStringLiteral("wrong crc");
        QTest::newRow("damaged byte") << flipped << testKey() << QStringLiteral("wrong crc");
        // This row leaves 49 ciphertext bytes and the next one 45, neither a multiple of 16; both
        // are expected to be reported as a CRC mismatch.
        QTest::newRow("one byte past a block") << good + 'x' << testKey() << QStringLiteral("wrong crc");
        QTest::newRow("cut inside a block")
            << good.left(good.size() - 3) << testKey() << QStringLiteral("wrong crc");
        // 32 ciphertext bytes remain, so the block size is right and only the content can reveal
        // the loss.
        QTest::newRow("last block dropped")
            << good.left(good.size() - 16) << testKey() << QStringLiteral("wrong crc");
        QTest::newRow("key of 31 bytes") << good << testKey().left(31) << QStringLiteral("refused");
        QTest::newRow("empty key") << good << QByteArray() << QStringLiteral("refused");
    }
    void decryptFailures()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QByteArray, key);
        QFETCH(QString, logged);
        LogCapture log;
        // An empty result alone does not prove failure, since a blob with an empty payload
        // decrypts to the same value. The log check below tells them apart.
        QCOMPARE(ZK_Crypt::decrypt(blob, key), QByteArray());
        if (logged.isEmpty())
            QCOMPARE(log.lines(), QStringList());
        else
            QVERIFY2(log.text().contains(logged), qPrintable(log.text()));
    }

    // A short key is refused rather than read past its end.
    void encryptRefusals_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("type");
        // Type 0 is the type byte seen in the known blobs, so here the key is what gets refused;
        // the last row keeps a good key and changes the type.
        QTest::newRow("key of 31 bytes") << testKey().left(31) << 0;
        QTest::newRow("empty key") << QByteArray() << 0;
        QTest::newRow("unknown type") << testKey() << 1;
    }
    void encryptRefusals()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, type);
        LogCapture log;
        QCOMPARE(ZK_Crypt::encrypt("data", key, ZK_Crypt::EncryptionType(type), ZK_Crypt::PaddingPKCS7),
                 QByteArray());
        QVERIFY(!log.lines().isEmpty());
    }

    void unpaddedFrameMustBeWholeBlocks()
    {
        // Encrypt_1 works on a bare frame, with no header or CRC. Without padding, 17 bytes cannot
        // be split into 16-byte blocks, so the result is empty.
        QByteArray ragged(17, 'x');
        QCOMPARE(ZK_Crypt::Encrypt_1(ragged, testKey(), ZK_Crypt::PaddingNone), QByteArray());
        QByteArray whole(32, 'x');
        const QByteArray ciphertext = ZK_Crypt::Encrypt_1(whole, testKey(), ZK_Crypt::PaddingNone);
        QCOMPARE(ciphertext.size(), 32);
        // Electronic code book: equal plaintext blocks give equal ciphertext blocks.
        QCOMPARE(ciphertext.left(16), ciphertext.mid(16));
        // The last byte 'x' is 120, more than the 32 bytes present, so stripping padding here
        // would leave nothing and fail the comparison.
        QCOMPARE(ZK_Crypt::Decrypt_1(ciphertext, testKey(), true), whole);
    }

    void paddingHelpers_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("pkcs7Tail");
        QTest::addColumn<QByteArray>("legacyTail");
        QTest::newRow("empty") << 0 << QByteArray(16, '\x10') << QByteArray(15, '\0') + '\x10';
        QTest::newRow("15 bytes") << 15 << QByteArray(1, '\x01') << QByteArray(1, '\x01');
        QTest::newRow("16 bytes") << 16 << QByteArray(16, '\x10') << QByteArray(15, '\0') + '\x10';
        // 20 % 16 = 4, so 12 bytes are added: twelve times 0x0c for PKCS7, or eleven zeros and one
        // 0x0c for legacy.
        QTest::newRow("20 bytes") << 20 << QByteArray(12, '\x0c') << QByteArray(11, '\0') + '\x0c';
    }
    void paddingHelpers()
    {
        QFETCH(int, length);
        QFETCH(QByteArray, pkcs7Tail);
        QFETCH(QByteArray, legacyTail);
        const QByteArray data(length, 'd');
        QByteArray pkcs7 = data;
        // The helpers append to the array passed in, so each gets its own copy of data.
        ZK_Crypt::makePaddingPKCS7(pkcs7);
        QCOMPARE(pkcs7, data + pkcs7Tail);
        QByteArray legacy = data;
        ZK_Crypt::makePaddingLegacy(legacy);
        QCOMPARE(legacy, data + legacyTail);
        // Both paddings end in their own length, so one removal function can undo either without
        // being told which was used.
        QCOMPARE(ZK_Crypt::removePadding16(pkcs7), data);
        QCOMPARE(ZK_Crypt::removePadding16(legacy), data);
    }

    // The last byte read as a signed number; zero and negative values remove nothing.
    void removePaddingRule_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("expected");
        // The explicit size keeps the trailing zero byte; without it the string constructor would
        // stop there and give three bytes.
        QTest::newRow("zero") << QByteArray("abc\x00", 4) << QByteArray("abc\x00", 4);
        QTest::newRow("0x80") << QByteArray("abc\x80") << QByteArray("abc\x80");
        QTest::newRow("0xff") << QByteArray("abc\xff") << QByteArray("abc\xff");
        // 0x7f asks for 127 bytes to be removed from 3; the result is empty, not an error or a
        // negative length.
        QTest::newRow("longer than data") << QByteArray("ab\x7f") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void removePaddingRule()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, expected);
        QCOMPARE(ZK_Crypt::removePadding16(data), expected);
    }
};

// The class is defined in a .cpp file, so its moc output has to be included after it, as done
// below.
QUORVEL_TEST_GUILESS_MAIN(TestCryptBlob)
#include "tst_crypt_blob.moc"
