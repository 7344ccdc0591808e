// The pieces both conversation panes send with: cutting a text, encrypting
// it, and wrapping a key table for one member.
#include "ContactList.h"
#include "KeyHandOver.h"
#include "OutgoingText.h"
#include "PeerCrypto.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QJsonObject>
#include <QtTest>

using namespace TestSupport;

// Checks small helpers by undoing what they did: cut texts are joined again, an encrypted text is
// opened with PeerCrypto, and wrapped keys are opened with the member's private key. The slots
// build their own contacts, crypt service and tables and hand nothing on to each other. Where a
// slot has a _data twin, Qt Test runs the twin first and then the slot once for each row.
class PanePiecesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pieces_data();
    void pieces();
    void piecesNeverSplitAPair();
    void piecesEndAtLinesOrWords_data();
    void piecesEndAtLinesOrWords();
    void encryptStopsAtNul_data();
    void encryptStopsAtNul();
    void encryptWithoutKey();
    void handOverUnwrapsWithTheMembersKey();
    void handOverRefusesUnusableKeys_data();
    void handOverRefusesUnusableKeys();
};

// Lengths count UTF-16 units, and the default limit is 4096. A surrogate pair takes two units, so
// a cut that would fall inside one moves back by one: 4095 letters, a pair and "b" make 4098 units
// and give pieces of 4095 and 3. An empty text gives no piece at all, not one empty piece.
void PanePiecesTest::pieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("lengths");

    const QChar pairHigh(0xD83D), pairLow(0xDE00);
    const QString pair = QString(pairHigh) + pairLow;
    QTest::newRow("empty") << QString() << QList<int> {};
    QTest::newRow("one unit") << QStringLiteral("a") << QList<int> {1};
    QTest::newRow("exactly 4096") << QString(4096, 'a') << QList<int> {4096};
    QTest::newRow("4097") << QString(4097, 'a') << QList<int> {4096, 1};
    QTest::newRow("8192") << QString(8192, 'a') << QList<int> {4096, 4096};
    QTest::newRow("pair across the cut")
        << QString(4095, 'a') + pair + QStringLiteral("b") << QList<int> {4095, 3};
    QTest::newRow("pair ending the piece")
        << QString(4094, 'a') + pair + QStringLiteral("b") << QList<int> {4096, 1};
    // 3000 pairs are 6000 units. The limit is even, so the cut falls between two pairs and leaves
    // 6000 - 4096 = 1904.
    QTest::newRow("pairs only") << QString(3000, 'x').replace(QLatin1String("x"), pair)
                                << QList<int> {4096, 1904};
    // A lone high surrogate at the cut is no pair: the cut stays where it is.
    QTest::newRow("lone high surrogate at the cut")
        << QString(4095, 'a') + pairHigh + QStringLiteral("bc") << QList<int> {4096, 2};
}

void PanePiecesTest::pieces()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, lengths);
    const QStringList pieces = OutgoingText::pieces(text);
    QList<int> got;
    for (const QString &piece : pieces)
        got << piece.size();
    QCOMPARE(got, lengths);
    // The join shows that no unit was dropped, added or moved, which the lengths alone cannot.
    QCOMPARE(pieces.join(QString()), text);
}

void PanePiecesTest::piecesNeverSplitAPair()
{
    // Every offset of a pair around the cut, with a small limit.
    const QString pair = QString(QChar(0xD83D)) + QChar(0xDE00);
    // The growing prefix pushes the pairs across the cuts. With 2 letters the second pair takes
    // units 4 and 5, so the first piece has to stop at 4 units; with 3 letters the cut at 5 falls
    // between the pairs; with 9 it is the second cut that meets a pair.
    for (int prefix = 0; prefix < 12; ++prefix) {
        const QString text = QString(prefix, 'a') + pair + pair + QStringLiteral("z");
        const QStringList pieces = OutgoingText::pieces(text, 5);
        QCOMPARE(pieces.join(QString()), text);
        for (const QString &piece : pieces) {
            // front() and back() need a non-empty piece, so these checks also rely on pieces()
            // returning no empty ones.
            QVERIFY2(!piece.front().isLowSurrogate(), qPrintable(QString::number(prefix)));
            QVERIFY2(!piece.back().isHighSurrogate(), qPrintable(QString::number(prefix)));
            QVERIFY(piece.size() <= 5);
        }
    }
}

void PanePiecesTest::piecesEndAtLinesOrWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ending"); // what every piece but the last ends with; empty: a hard cut
    QString words;
    while (words.size() < 20000)
        words += QStringLiteral("слово word ");
    QString lines;
    while (lines.size() < 20000)
        lines += QStringLiteral("Строка текста, в ней есть пробелы. ").repeated(3) + QLatin1Char('\n');
    QTest::newRow("20,000 characters of words") << words << QStringLiteral(" ");
    // A line is 105 units of words and a break, so 38 lines take 4028 units and more blanks follow
    // before 4096. The piece must still end at a break: a line end is preferred to a later blank.
    QTest::newRow("lines end at their breaks") << lines << QStringLiteral("\n");
    QTest::newRow("no blank: cut at the limit") << QString(9000, 'a') << QString();
    // The only blank ends at unit 3. Cutting there would send a tiny piece, so it is passed over
    // and the full 4096 units are expected.
    QTest::newRow("a blank only in the first half: cut at the limit")
        << QStringLiteral("ab ") + QString(9000, 'a') << QString();
}

// Regression: a 20,000-character paste went out in pieces cut mid-word.
void PanePiecesTest::piecesEndAtLinesOrWords()
{
    QFETCH(QString, text);
    QFETCH(QString, ending);
    const QStringList pieces = OutgoingText::pieces(text);
    QVERIFY(pieces.size() > 1);
    QCOMPARE(pieces.join(QString()), text);
    for (int i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        QVERIFY(piece.size() <= OutgoingText::kMaxPieceLength);
        // The last piece takes whatever is left, so neither the ending nor the least length
        // applies to it.
        if (i + 1 == pieces.size())
            break;
        if (ending.isEmpty())
            QCOMPARE(piece.size(), OutgoingText::kMaxPieceLength);
        else
            QVERIFY2(piece.endsWith(ending), qPrintable(piece.right(20)));
        // A blank or line end counts only past the middle of the limit, which keeps these pieces
        // longer than 2048 units.
        QVERIFY(piece.size() > OutgoingText::kMaxPieceLength / 2);
    }
}

void PanePiecesTest::encryptStopsAtNul_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("plain") << QStringLiteral("Привет") << QStringLiteral("Привет").toUtf8();
    // The length is passed because fromUtf8 would otherwise stop at the NUL and the row would test
    // a plain "ab".
    QTest::newRow("NUL inside") << QString::fromUtf8("ab\0cd", 5) << QByteArray("ab");
    // Nothing is left to encrypt here, yet the slot expects a non-empty result that opens to empty
    // bytes. An empty result stands for a missing key, as encryptWithoutKey() checks.
    QTest::newRow("NUL first") << QString::fromUtf8("\0cd", 3) << QByteArray();
}

void PanePiecesTest::encryptStopsAtNul()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, plain);
    const QByteArray key = PeerCrypto::randomBytes(32);
    const QString sent = OutgoingText::encrypt(text, key);
    QVERIFY(!sent.isEmpty());
    // The server's own blob code reads it back.
    QCOMPARE(PeerCrypto::decryptBlob(QByteArray::fromBase64(sent.toLatin1()), key), plain);
}

void PanePiecesTest::encryptWithoutKey()
{
    QVERIFY(OutgoingText::encrypt(QStringLiteral("text"), QByteArray()).isEmpty());
}

void PanePiecesTest::handOverUnwrapsWithTheMembersKey()
{
    const PeerCrypto::KeyPair pair = TestKeys::pair(0);
    ContactList contacts;
    ZK_Crypt crypt(nullptr, &contacts);
    ZK_User member(QJsonObject {{"id", 7}});
    member.setPublicKey(pair.publicPem);

    ZKBaseChat::KeyTable table;
    const QDateTime date(QDate(2026, 3, 1), QTime(10, 0));
    // Each version gets its own date and random key, so a copy filed under the wrong version fails
    // the comparisons below.
    for (int version = 1; version <= 3; ++version)
        table.insert(version, {date.addDays(version), true, PeerCrypto::randomBytes(32)});
    table.insert(4, {date, false, QByteArray()}); // held without key bytes

    const auto wrapped = KeyHandOver::wrapFor(crypt, &member, table);
    QVERIFY(wrapped.has_value());
    // Version 4 has no key bytes and is left out rather than making the whole hand-over fail.
    QCOMPARE(wrapped->size(), 3);
    for (int version = 1; version <= 3; ++version) {
        QVERIFY(wrapped->value(version).valid);
        QCOMPARE(wrapped->value(version).date, table.value(version).date);
        QCOMPARE(PeerCrypto::unwrapKey(wrapped->value(version).key, pair.privatePem),
                 table.value(version).key);
    }
    // Nothing to wrap is not a failure: the optional is set and holds an empty table.
    QVERIFY(KeyHandOver::wrapFor(crypt, &member, {})->isEmpty());
}

void PanePiecesTest::handOverRefusesUnusableKeys_data()
{
    QTest::addColumn<QByteArray>("publicKey");
    QTest::newRow("no public key") << QByteArray();
    QTest::newRow("not a key") << QByteArray(
        "-----BEGIN PUBLIC KEY-----\nnonsense\n-----END PUBLIC KEY-----\n");
}

// The table is usable here, so the refusal comes from the member alone: an empty public key, one
// that cannot be parsed, or a null member gives no value instead of a partly filled table.
void PanePiecesTest::handOverRefusesUnusableKeys()
{
    // Guards against empty keys going out marked valid.
    QFETCH(QByteArray, publicKey);
    ContactList contacts;
    ZK_Crypt crypt(nullptr, &contacts);
    ZK_User member(QJsonObject {{"id", 7}});
    member.setPublicKey(publicKey);
    ZKBaseChat::KeyTable table;
    table.insert(1, {QDateTime::currentDateTime(), true, PeerCrypto::randomBytes(32)});
    QVERIFY(!KeyHandOver::wrapFor(crypt, &member, table).has_value());
    QVERIFY(!KeyHandOver::wrapFor(crypt, nullptr, table).has_value());
}

QUORVEL_TEST_GUILESS_MAIN(PanePiecesTest)
#include "tst_pane_pieces.moc"
