// The block a text carries after its zero byte: made with the account key,
// it verifies with the public half; a change of any signed part, another
// key or a damaged block fails; it stays under 1 KiB with 4096-bit keys.

#include "SignedBlock.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "ZK_Crypt.h"

#include <QtTest>

using namespace TestSupport;

// The tests share one setup: sender 7 writes to 9 under key version 3 and signs with key pair 0.
// made() returns that block decoded, and the change rows alter one part of it before verifying
// again.
class TestSignedBlock : public QObject
{
    Q_OBJECT

    const QByteArray m_key = QByteArray(32, 'k');
    // Signing works on UTF-8 bytes, not characters: these 15 characters are 23 bytes, as each
    // Cyrillic letter takes two.
    const QByteArray m_visible = QStringLiteral("Встреча в 10:00").toUtf8();

    // The version comes back as keyVersion, while of the key itself the block is checked for its
    // digest.
    ZK_Crypt::WriteKey writeKey() const { return {m_key, 3}; }

    // Signs anew on each call, so two results differ in nonce; the caller gets its own copy to
    // alter. Needs the key pairs from initTestCase.
    SignedBlock::Read made() const
    {
        const QByteArray block = ZK_Crypt::signedBlockOf(m_visible, 7, SignedBlock::dialogConversation(9, 7),
                                                         writeKey(), TestKeys::pair(0).privatePem);
        return SignedBlock::decode(block);
    }

private Q_SLOTS:
    // Qt Test runs this before the first test function; pair 0 signs, and pair 1 is the wrong key
    // of the last change row.
    void initTestCase() { TestKeys::prepare(2); }

    void madeBlockVerifies()
    {
        const QByteArray block = ZK_Crypt::signedBlockOf(m_visible, 7, SignedBlock::dialogConversation(9, 7),
                                                         writeKey(), TestKeys::pair(0).privatePem);
        QVERIFY(!block.isEmpty());
        QVERIFY(block.size() < SignedBlock::kMaxSize);
        const SignedBlock::Read read = SignedBlock::decode(block);
        QCOMPARE(read.kind, SignedBlock::Read::Kind::Block);
        QCOMPARE(read.fields.sender, 7);
        // The ids went in as 9, 7 and come out with the smaller one first.
        QCOMPARE(read.fields.conversation, QStringLiteral("d7-9"));
        QCOMPARE(read.fields.keyVersion, 3);
        QCOMPARE(read.fields.keyDigest, ZK_Crypt::keyDigest(m_key));
        // The signed bytes are rebuilt from the text and the decoded fields, so the text has to be
        // supplied by the verifier.
        QVERIFY(ZK_Crypt::verifyPss(SignedBlock::signedBytes(m_visible, read.fields), read.signature,
                                    TestKeys::pair(0).publicPem));
        // Two blocks of one text differ: a fresh nonce each.
        QVERIFY(made().fields.nonce != read.fields.nonce);
    }

    void anyChangeFails_data()
    {
        // The row name selects the branch in anyChangeFails. A new row needs a branch of its own,
        // since an unmatched name falls through to the last else and only swaps the public key.
        QTest::addColumn<QString>("change");
        for (const char *change : {"text", "sender", "conversation", "version", "digest", "nonce", "time",
                                   "signature", "other key"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }

    void anyChangeFails()
    {
        QFETCH(QString, change);
        // The change is made after decoding, so a failure comes from the signature check and not
        // from a block that no longer parses. Flipping the lowest bit with ^ 1 is sure to give a
        // different byte, whatever the random value was.
        SignedBlock::Read read = made();
        QByteArray visible = m_visible;
        QByteArray publicKey = TestKeys::pair(0).publicPem;
        if (change == QLatin1String("text"))
            visible.append('!');
        else if (change == QLatin1String("sender"))
            read.fields.sender = 9;
        else if (change == QLatin1String("conversation"))
            read.fields.conversation = SignedBlock::chatConversation(7);
        else if (change == QLatin1String("version"))
            read.fields.keyVersion = 4;
        else if (change == QLatin1String("digest"))
            read.fields.keyDigest[0] = char(read.fields.keyDigest[0] ^ 1);
        else if (change == QLatin1String("nonce"))
            read.fields.nonce[0] = char(read.fields.nonce[0] ^ 1);
        else if (change == QLatin1String("time"))
            ++read.fields.time;
        else if (change == QLatin1String("signature"))
            read.signature[10] = char(read.signature[10] ^ 1);
        else
            publicKey = TestKeys::pair(1).publicPem;
        QVERIFY(
            !ZK_Crypt::verifyPss(SignedBlock::signedBytes(visible, read.fields), read.signature, publicKey));
    }

    void blocksThatDoNotRead_data()
    {
        QTest::addColumn<QByteArray>("afterZero");
        // Carried as int, so the enum needs no metatype registration for QFETCH.
        QTest::addColumn<int>("kind");
        const int none = int(SignedBlock::Read::Kind::None);
        const int broken = int(SignedBlock::Read::Kind::Broken);
        QTest::newRow("nothing") << QByteArray() << none;
        // A higher version number counts as no block rather than a damaged one, even though its
        // fields are unknown; a block with no version at all is Broken.
        QTest::newRow("a later version") << QByteArray(R"({"v":2,"x":1})") << none;
        // The escape \x02 ends at the g, which is no hex digit; a letter from a to f there would
        // become part of it.
        QTest::newRow("not JSON") << QByteArray("\x01\x02garbage") << broken;
        QTest::newRow("no version") << QByteArray(R"({"s":1})") << broken;
        QTest::newRow("fields missing") << QByteArray(R"({"v":1,"s":1,"c":"d1-2"})") << broken;
        // 14 bytes in front, 1100 of padding and 2 at the end make 1116, past the limit of 1024.
        QTest::newRow("over 1 KiB") << QByteArray(R"({"v":1,"pad":")") + QByteArray(1100, 'a') + "\"}"
                                    << broken;
        QTest::newRow("a fractional sender")
            << QByteArray(R"({"v":1,"s":1.5,"c":"d1-2","k":0,"t":1})") << broken;
    }

    void blocksThatDoNotRead()
    {
        QFETCH(QByteArray, afterZero);
        QFETCH(int, kind);
        QCOMPARE(int(SignedBlock::decode(afterZero).kind), kind);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestSignedBlock)
#include "tst_signed_block.moc"
