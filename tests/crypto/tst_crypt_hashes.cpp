/*
 * Pins the checksums, hashes, hex conversion and key generators to fixed results or, where the
 * output is random, to properties it must have. Tests with known answers compare against values
 * computed elsewhere, so a change of algorithm, byte order or letter case shows up as a mismatch.
 * Several _data functions call the code under test while building their rows, and the matching
 * test function then only compares the stored results.
 */
#include "TestRunner.h"
#include "ZK_Crypt.h"

#include <QSet>
#include <QtTest>

// Expected values were computed with Python's hashlib and zlib, not with our code.
class TestCryptHashes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crc32_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("crcHex");
        QTest::newRow("empty") << QByteArray() << QByteArray("00000000");
        // The CRC-32 of this text is 0xcbf43926; the expected bytes hold it lowest byte first,
        // hence 26 39 f4 cb.
        QTest::newRow("check value") << QByteArray("123456789") << QByteArray("2639f4cb");
        QTest::newRow("sentence") << QByteArray("The quick brown fox jumps over the lazy dog")
                                  << QByteArray("39a34f41");
    }
    void crc32()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, crcHex);
        QCOMPARE(ZK_Crypt::CRC32(data).toHex(), crcHex);
    }

    // The running form carried over any split gives the one-shot CRC.
    void crc32RunningMatchesWhole_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("1-4 then 5-9") << QByteArray("123456789") << 4;
        QTest::newRow("byte by byte") << QByteArray("123456789") << 1;
        QByteArray big(300000, Qt::Uninitialized);
        // Fills the uninitialized buffer with a repeatable pattern. The cast matters: 299999 *
        // 7919 is 2375692081, which overflows a signed 32-bit int but still fits in quint32.
        for (int i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>((quint32(i) * 7919u) >> 3);
        // 65537 does not divide 300000, so there are four full pieces and a last one of 37852
        // bytes.
        QTest::newRow("large in odd pieces") << big << 65537;
    }
    void crc32RunningMatchesWhole()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, pieceSize);
        // The running form leaves the start value and the final inversion to the caller. Without
        // either one, the result would not match the one-shot CRC.
        ZK_Crypt::Crc32Context crc = 0xFFFFFFFFu;
        // mid() shortens the last piece to what is left: nine bytes in steps of 4 are fed as 4, 4
        // and 1. Each call takes the value returned by the one before.
        for (int at = 0; at < data.size(); at += pieceSize)
            crc = ZK_Crypt::CRC32(crc, data.mid(at, pieceSize));
        crc = ~crc;
        QByteArray bytes;
        // Writes the lowest byte first to match the array returned by the one-shot form, so
        // 0xcbf43926 becomes 26 39 f4 cb whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>((crc >> (8 * i)) & 0xFF));
        QCOMPARE(bytes, ZK_Crypt::CRC32(data));
    }

    void passwordHashes_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("hash1Hex");
        QTest::addColumn<QByteArray>("hash2Hex");
        // These are not the plain SHA-256 and SHA-512 of empty input, so replacing either function
        // with a single bare digest would fail here.
        QTest::newRow("empty")
            << QByteArray() << QByteArray("394f97c556014a71e2f810bddd378ce7f048a65973b57a0b77267d12a577f45a")
            << QByteArray("4ee6980d8e5a37d6322a0da1eb3879a1cd7616c5e1d0e95affe4d5efcf90a146"
                          "e7bfd6f0cc03427619bf62777cd9f50423736c0a56718d707e00c4619882c314");
        QTest::newRow("ascii") << QByteArray(
            "password") << QByteArray("dd0cd4417487b12cfd08486181656bb37a389e3fe00a953ff62f4ad67d9a5709")
                               << QByteArray(
                                      "4ba4b35de43f46ea67e4fb05495fa7a777397ffa660bcfeb8a4a282cb62eb3a8"
                                      "87a654daaa7316bc701c33ecfd63ec3574f1e6e152fd8dbba8d5f4517b4a52c1");
        // The functions take bytes, so the caller's encoding is part of the result; the same
        // letters in another encoding would hash differently.
        QTest::newRow("utf-8 cyrillic")
            << QStringLiteral("пароль").toUtf8()
            << QByteArray("6a16a68deb90b4847500537f7ff5f377f21368da685fb894053e3cf527fea7b3")
            << QByteArray("a84142ba831b7c7e169ccc9ded07379e1fe58c1061abfd77975c12b8b2254e25"
                          "14dc4aa48e425b42110bdbf7d7d563350a77d499bbb40e42f88e302e9b490a7c");
    }
    void passwordHashes()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, hash1Hex);
        QFETCH(QByteArray, hash2Hex);
        // Hash1 gives 32 bytes and Hash2 gives 64, seen here as 64 and 128 hexadecimal characters.
        QCOMPARE(ZK_Crypt::Hash1(password).toHex(), hash1Hex);
        QCOMPARE(ZK_Crypt::Hash2(password).toHex(), hash2Hex);
        // What goes on the wire: 128 lower-case hexadecimal characters.
        QCOMPARE(ZK_Crypt::hashToText(ZK_Crypt::Hash2(password)), QString::fromLatin1(hash2Hex));
    }

    void digests_data()
    {
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<QByteArray>("expectedHex");
        // The expected values are the well-known digests of "abc", which fix the algorithm behind
        // each function: MD5 for md5, SHA-1 for Hash_text and SHA-512 for digest.
        QTest::newRow("md5") << ZK_Crypt::md5("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("sha-1") << ZK_Crypt::Hash_text("abc")
                               << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
        QTest::newRow("sha-512") << ZK_Crypt::digest("abc")
                                 << QByteArray(
                                        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                        "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    }
    void digests()
    {
        QFETCH(QByteArray, digest);
        QFETCH(QByteArray, expectedHex);
        QCOMPARE(digest.toHex(), expectedHex);
    }

    void hexText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // A null QString compares equal to an empty one, so this row accepts either from
        // hashToText.
        QTest::newRow("empty") << QByteArray() << QString();
        // The bytes 00 0f f0 ff show that a leading zero digit is kept; dropping it would shorten
        // the text and shift the digits after it.
        QTest::newRow("nibbles") << QByteArray::fromHex("000ff0ff") << QStringLiteral("000ff0ff");
        QTest::newRow("every high nibble")
            << QByteArray::fromHex("0123456789abcdef") << QStringLiteral("0123456789abcdef");
    }
    void hexText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ZK_Crypt::hashToText(bytes), text);
        // hashToText writes lower case, while textToHash must read upper case as well, so the text
        // is raised before converting back.
        QCOMPARE(ZK_Crypt::textToHash(text.toUpper().toLatin1()), bytes);
    }

    void keyLengths_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("length");
        // The length counts bytes of the returned array, and the second argument false selects the
        // letters-and-digits form.
        QTest::newRow("session id") << ZK_Crypt::genKey(64, false) << 64;
        QTest::newRow("one-time code") << ZK_Crypt::genKey(20, false) << 20;
        QTest::newRow("chat key") << ZK_Crypt::genKey(32, true) << 32;
        QTest::newRow("vault key") << ZK_Crypt::generateKey(32) << 32;
        // This generator takes no length; its 32 bytes are exactly what AES-256 needs as a key.
        QTest::newRow("dialog key") << ZK_Crypt::generateDialogKey() << 32;
        // A length of zero must give an empty array from each of the generators that take a
        // length.
        QTest::newRow("weak zero") << ZK_Crypt::genKey(0, false) << 0;
        QTest::newRow("strong zero") << ZK_Crypt::genKey(0, true) << 0;
        QTest::newRow("generate zero") << ZK_Crypt::generateKey(0) << 0;
    }
    void keyLengths()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, length);
        QCOMPARE(key.size(), length);
    }

    // Weak keys use exactly the 62-letter alphabet, every letter of it.
    void weakKeyAlphabet()
    {
        const QByteArray alphabet("qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM0123456789");
        // With 62 letters, 20000 draws give about 322 of each, so the chance that an even
        // generator misses one is negligible. A much shorter key would make the last check fail at
        // random.
        const QByteArray key = ZK_Crypt::genKey(20000, false);
        QSet<char> seen;
        for (char c : key) {
            // Stops at the first foreign byte. The uchar cast in the message prints values from
            // 0x80 up as 128 to 255 instead of negative numbers.
            QVERIFY2(alphabet.contains(c),
                     qPrintable(QStringLiteral("unexpected byte %1").arg(int(uchar(c)))));
            seen.insert(c);
        }
        // Each byte seen is already known to be in the alphabet, which has no repeats, so equal
        // counts mean that no letter is missing.
        QCOMPARE(seen.size(), alphabet.size());
    }

    // Guards against time-seeded generators: two keys made at once differ.
    void keysMadeTogetherDiffer_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        // Both keys of a row are made back to back, leaving a clock-based seed little time to
        // change. Equal keys by pure chance are not a practical concern at 32 random bytes or 64
        // letters.
        QTest::newRow("dialog") << ZK_Crypt::generateDialogKey() << ZK_Crypt::generateDialogKey();
        QTest::newRow("session id") << ZK_Crypt::genKey(64, false) << ZK_Crypt::genKey(64, false);
        QTest::newRow("strong") << ZK_Crypt::genKey(32, true) << ZK_Crypt::genKey(32, true);
    }
    void keysMadeTogetherDiffer()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QVERIFY(first != second);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp file and not
// in a header.
QUORVEL_TEST_GUILESS_MAIN(TestCryptHashes)
#include "tst_crypt_hashes.moc"
