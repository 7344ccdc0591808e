// "@login" as a mention: where it counts as one, and the member picker that
// writes it, driven by the keys alone and told to a screen reader.

#include "Announcer.h"
#include "MentionPicker.h"
#include "Mentions.h"
#include "TestRunner.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QTextEdit>
#include <QtTest>

namespace {

// Types the text as a keyboard does, letter by letter (Cyrillic too).
void type(QWidget *widget, const QString &text)
{
    // One press and release per QChar; sendEvent delivers at once, so a test can check the picker
    // right after the call.
    for (const QChar letter : text) {
        // The key code is 0, so the letter travels in the event's text alone and Cyrillic needs no
        // key of its own.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
        QCoreApplication::sendEvent(widget, &release);
    }
}

} // namespace

class TestMentions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs this table with the test by the _data suffix and runs that test once per row.
    void mentionCountsAsAWordOfItsOwn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("names");
        QTest::newRow("alone") << QStringLiteral("@bob") << true;
        QTest::newRow("in a sentence") << QStringLiteral("Привет, @bob, глянь") << true;
        QTest::newRow("in brackets") << QStringLiteral("(@bob)") << true;
        QTest::newRow("end of a sentence") << QStringLiteral("Спроси @bob.") << true;
        QTest::newRow("other case") << QStringLiteral("@Bob посмотри") << true;
        QTest::newRow("a longer login") << QStringLiteral("@bobby") << false;
        // A dot with letters after it continues the login, while the dot in "Спроси @bob." merely
        // ends the sentence.
        QTest::newRow("a dotted login") << QStringLiteral("@bob.smith") << false;
        QTest::newRow("an address") << QStringLiteral("mail@bob") << false;
        QTest::newRow("no at sign") << QStringLiteral("bob") << false;
        // The search has to go on past "@bobby", which fails, to reach the "@bob" after it.
        QTest::newRow("second one counts") << QStringLiteral("@bobby и @bob") << true;
    }

    void mentionCountsAsAWordOfItsOwn()
    {
        QFETCH(QString, text);
        QFETCH(bool, names);
        // The login is passed in lower case, so the "@Bob" row passes only if case is ignored.
        QCOMPARE(Mentions::names(text, QStringLiteral("bob")), names);
    }

    void pickerByKeyboard()
    {
        QWidget window;
        auto *editor = new QTextEdit(&window);
        editor->setGeometry(10, 200, 400, 60);
        // Declared after the window, the picker is destroyed first, while the editor it works on
        // still exists.
        MentionPicker picker(editor, [] {
            return QVector<MentionPicker::Member> {
                {QStringLiteral("Борис Петров"), QStringLiteral("bob")},
                {QStringLiteral("Карина"), QStringLiteral("carol")},
                {QStringLiteral("Кирилл Новиков"), QStringLiteral("kirill")}};
        });
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        editor->setFocus();

        type(editor, QStringLiteral("Привет @"));
        QVERIFY(picker.isOpen());
        QCOMPARE(picker.shown().size(), 3);
        QCOMPARE(Announcer::lastAnnouncement(editor), QStringLiteral("Борис Петров, bob, 1 из 3"));
        // Typing narrows by login or by any word of the name.
        type(editor, QStringLiteral("к"));
        // The Cyrillic "к" begins a word in Карина and Кирилл Новиков but not in Борис Петров, so
        // three rows become two; the match ignores case.
        QCOMPARE(picker.shown().size(), 2);
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(picker.list()->currentRow(), 1);
        QVERIFY(
            Announcer::lastAnnouncement(editor).endsWith(QStringLiteral("Кирилл Новиков, kirill, 2 из 2")));
        QTest::keyClick(editor, Qt::Key_Return);
        // The pick replaces the typed "@к" with the login and a space, and Return adds no line
        // break of its own.
        QCOMPARE(editor->toPlainText(), QStringLiteral("Привет @kirill "));
        QVERIFY(!picker.isOpen());
        QVERIFY(editor->hasFocus());

        // Escape closes the list and leaves the text as typed; nothing offered inside a word.
        type(editor, QStringLiteral("@c"));
        // The space left by the pick lets this "@" start a new mention; the Latin "c" finds carol
        // by login, as her name is in Cyrillic.
        QVERIFY(picker.isOpen());
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!picker.isOpen());
        QCOMPARE(editor->toPlainText(), QStringLiteral("Привет @kirill @c"));
        // The leading space ends "@c", so what is tested is the "@" straight after the "l" of
        // "mail".
        type(editor, QStringLiteral(" mail@"));
        QVERIFY(!picker.isOpen());
    }
};

QUORVEL_TEST_MAIN(TestMentions)
#include "tst_mentions.moc"
