/*
 * Checks the text that notes are stored as against Qt's own JSON and base64 code, used here as the
 * reference. Data tables feed in strings that are easy to get wrong, such as control characters
 * and broken surrogate pairs, and the tests compare the results byte for byte. The later tests
 * follow the same text into an encrypted record, which is decrypted again with the owner's group
 * key, and check when a new key's bytes are drawn and shared.
 */
#include "Account.h"
#include "BankCard.h"
#include "Contact.h"
#include "File.h"
#include "Folder.h"
#include "GroupKey.h"
#include "Key.h"
#include "Memo.h"
#include "OldRecordText.h"
#include "TestRunner.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

using namespace logic::note;

namespace {

// Takes raw UTF-16 code units, so a row can hold a NUL or half of a surrogate pair, which a string
// literal cannot spell as a character.
QString units(std::initializer_list<char16_t> codes)
{
    QString text;
    for (const char16_t code : codes)
        text.append(QChar(code));
    return text;
}

// The generator is seeded, so the same count and seed give the same bytes in each run and a
// failure can be repeated.
QByteArray randomBytes(int count, quint32 seed)
{
    QRandomGenerator generator(seed);
    // Leaving the buffer uninitialized is fine because the loop below writes each byte;
    // bounded(256) yields 0 to 255.
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Every member of the node's old JSON but "type" set to the text.
void fillWith(Node *node, const QString &text)
{
    // The object is a copy, so the node changes only when fromOldJson reads it back. "type" is
    // left alone because it names the kind of record.
    QJsonObject item = node->toOldJson().toObject();
    for (auto it = item.begin(); it != item.end(); ++it) {
        if (it.key() != QLatin1String("type"))
            it.value() = text;
    }
    node->fromOldJson(item);
}

} // namespace

class TestNotesRecordText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void childrenText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("root");
        QTest::newRow("plain, root") << QStringLiteral("Запись 1") << true;
        QTest::newRow("plain, subfolder") << QStringLiteral("Запись 1") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("quotes and backslashes") << QStringLiteral("\"a\\b\" \\\\ \\u0041 /") << false;
        QTest::newRow("control characters")
            << units({u'\b', u'\f', u'\n', u'\r', u'\t', 0x01, 0x1f, 0x00, 0x7f, u'x'}) << false;
        // 0x7ff is the last code that takes two bytes in UTF-8 and 0x800 the first that takes
        // three.
        QTest::newRow("two- and three-byte UTF-8")
            << units({0xe9, 0x7ff, 0x800, 0x2028, 0xfeff, 0xffff}) << false;
        // The pair 0xd83d, 0xde00 is the single character U+1F600, which UTF-8 writes as four
        // bytes and not as two groups of three.
        QTest::newRow("surrogate pair") << units({u'a', 0xd83d, 0xde00, u'b'}) << false;
        // Half a pair has no valid UTF-8 form. The expected bytes come from QJsonDocument, so
        // whatever Qt writes for it is the rule for the four rows from here on.
        QTest::newRow("lone high surrogate") << units({u'a', 0xd800, u'b'}) << false;
        QTest::newRow("high surrogate at the end") << units({u'a', 0xdbff}) << false;
        QTest::newRow("lone low surrogate") << units({0xdc00, u'z'}) << false;
        QTest::newRow("reversed pair") << units({0xde00, 0xd83d}) << false;
    }
    // The record's text is byte for byte what QJsonDocument writes for the
    // same children: every kind, the entry that leads up, any text in any member.
    void childrenText()
    {
        QFETCH(QString, text);
        QFETCH(bool, root);
        Folder parent;
        parent.setName(text);
        // The key differs from the name, so swapping the two in the entry that leads up would
        // show.
        parent.setOldKey(OldKey(text + QStringLiteral("-key")));
        auto *folder = new Folder(&parent);
        folder->setId(root ? 0 : 7);
        folder->setFolder(root ? nullptr : &parent);
        const QList<Node *> kinds {new Account(folder), new BankCard(folder), new Contact(folder),
                                   new Memo(folder),    new File(folder),     new Folder(folder)};
        for (Node *node : kinds) {
            fillWith(node, text);
            folder->append(node);
        }
        const QByteArray written = folder->childrenText();
        QCOMPARE(written, QJsonDocument(folder->childToOldJson()).toJson(QJsonDocument::Compact));
        // QJsonObject keeps its members sorted, so the entry that leads up starts with "key",
        // while the account that comes first in a root starts with "comment".
        QCOMPARE(written.startsWith("[{\"key\""), !root);
    }

    void childrenTextOfEmptyFolders()
    {
        Folder root;
        root.setId(0);
        QCOMPARE(root.childrenText(), QByteArray("[]"));
        Folder sub;
        sub.setId(3);
        QCOMPARE(sub.childrenText(), QJsonDocument(sub.childToOldJson()).toJson(QJsonDocument::Compact));
    }

    void base64Write_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Lengths 0 to 5 meet each remainder of a division by three twice, and so each amount of
        // padding: none, two characters or one.
        for (int length = 0; length <= 5; ++length)
            QTest::addRow("%d bytes", length) << randomBytes(length, 11 + length);
        // 4099 is 3 * 1366 + 1, so a long run of whole groups is followed by a single byte and
        // "==".
        QTest::newRow("every byte value") << randomBytes(4099, 3);
        QTest::newRow("high bytes") << QByteArray(7, '\xff');
    }
    void base64Write()
    {
        QFETCH(QByteArray, bytes);
        // The text already in the buffer must stay in front, because appendBase64 adds to it.
        QByteArray out("prefix:");
        oldrecord::appendBase64(out, bytes);
        QCOMPARE(out, QByteArray("prefix:") + bytes.toBase64());
    }

    void base64Read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("whole groups") << QStringLiteral("QUJDRA==");
        QTest::newRow("one padding") << QStringLiteral("QUI=");
        QTest::newRow("no padding") << QStringLiteral("QQ");
        QTest::newRow("line breaks and spaces") << QStringLiteral("QU JD\nRE\r\nVG\tRw==");
        // The default base64 alphabet uses + and /, so - and _ are skipped like the other signs;
        // QUJD remains and decodes to "ABC".
        QTest::newRow("foreign characters") << QStringLiteral("Q!U@J#D$-_.");
        QTest::newRow("padding in the middle") << QStringLiteral("QQ==QUI=");
        QTest::newRow("letters beyond ASCII") << QStringLiteral("ФQUJDéЖ") + units({0xd83d, 0xde00}) + "RA";
        QTest::newRow("padding only") << QStringLiteral("====");
        QTest::newRow("long") << QString::fromLatin1(randomBytes(3000, 5).toBase64());
    }
    // Reads a text exactly as QByteArray::fromBase64 reads its UTF-8 bytes.
    void base64Read()
    {
        QFETCH(QString, text);
        QCOMPARE(oldrecord::readBase64(text), QByteArray::fromBase64(text.toUtf8()));
    }

    void recordEntry_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << QStringLiteral("root-key");
        QTest::newRow("empty") << QString();
        // Zero bytes are replaced first, so no NUL reaches textOf.
        QTest::newRow("drawn key text") << OldKey::textOf(randomBytes(64, 9).replace('\0', 'x'));
        QTest::newRow("quotes and controls") << QStringLiteral("a\"b\\c") + units({0x01, u'\n', 0x2028});
        QTest::newRow("lone surrogate") << units({u'k', 0xd800, u'y'});
    }
    void recordEntry()
    {
        QFETCH(QString, key);
        const QByteArray blob = randomBytes(1000, 21);
        const QJsonObject expected {{"key", key}, {"value", QString::fromLatin1(blob.toBase64())}};
        QCOMPARE(oldrecord::keyValueEntry(key, blob), expected);
    }

    // The record written is the encrypted children text, under the owner's newest key.
    void recordValueHoldsTheChildren()
    {
        ZK_User owner(QJsonObject {{"id", 1}, {"login", "alice"}});
        owner.setGroupKey(1, {QDateTime::currentDateTime(), true, QByteArray(32, '\x11')});
        Folder folder;
        folder.setId(0);
        folder.setOldKey(OldKey("root-key"));
        for (int i = 0; i < 3; ++i) {
            auto *memo = new Memo(&folder);
            memo->setName(QStringLiteral("Заметка %1").arg(i));
            memo->setComment(QStringLiteral("строка\nвторая"));
            folder.append(memo);
        }
        // Id 0 makes this a root, so the text holds just the three memos. The value is checked by
        // decrypting it, not by comparing encrypted bytes.
        const QJsonObject entry = folder.toOldKeyValue(&owner);
        QCOMPARE(entry.value("key").toString(), QStringLiteral("root-key"));
        QCOMPARE(logic::GroupKey::decrypt(entry.value("value").toString(), &owner),
                 QJsonDocument(folder.childToOldJson()).toJson(QJsonDocument::Compact));
    }

    // A new key draws its bytes once, when first needed; a copy made before
    // that holds the very same bytes, and two new keys never share theirs.
    void newKeyBytes()
    {
        const Key original;
        // Both copies must be made before the first call of bytes() below, or they would merely
        // copy bytes already drawn.
        const Key copy(original);
        Key assigned;
        assigned = original;
        QCOMPARE(original.bytes().size(), 32);
        QVERIFY(!original.isEmpty());
        QCOMPARE(copy.bytes(), original.bytes());
        QCOMPARE(assigned.bytes(), original.bytes());
        QCOMPARE(original.bytes(), original.bytes());
        QCOMPARE(original.version(), 0);
        QVERIFY(Key().bytes() != Key().bytes());
        Key set;
        set.setBytes(QByteArray(32, '\x05'));
        QCOMPARE(set.bytes(), QByteArray(32, '\x05'));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestNotesRecordText)
#include "tst_notes_record_text.moc"
