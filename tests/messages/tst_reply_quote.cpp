// A reply's quote read back from the text other clients send: what it
// answers, the start of it shown, where the answered message stands in time,
// and the texts that are no quote at all; the line a forwarded text starts with.

#include "ForwardedText.h"
#include "ReplyQuote.h"
#include "TestRunner.h"
#include "UserSimpleMessage.h"

#include <QtTest>

class TestReplyQuote : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before quotesAreRead and then runs that slot once for each row; it pairs
    // the two by the _data suffix, so they must be renamed together. QFETCH and QTEST look the
    // columns up by these names.
    void quotesAreRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("reply");

        QTest::newRow("one line") << QStringLiteral(">>>Re: Борис 5.3 14:07\nГде смета?\n<<<\nУ Веры") << true
                                  << QStringLiteral("Борис") << QStringLiteral("5.3 14:07")
                                  << QStringLiteral("Где смета?") << QStringLiteral("У Веры");
        // The author may hold spaces, so the time has to be taken from the end of the header:
        // "25.12 09:05" is split off and "Анна Мария" remains. The answered lines are joined by a
        // space in the preview, while the reply keeps its line break.
        QTest::newRow("a name of two words, lines answered and written")
            << QStringLiteral(">>>Re: Анна Мария 25.12 09:05\nпервая\nвторая\n<<<\nок\nи ещё") << true
            << QStringLiteral("Анна Мария") << QStringLiteral("25.12 09:05")
            << QStringLiteral("первая вторая") << QStringLiteral("ок\nи ещё");
        // Quotes nest. The first "<<<" closes Борис's inner quote and the second closes Алиса's,
        // so stopping at the first would leave "ответ" in the reply. The preview leaves the inner
        // quote out.
        QTest::newRow("a reply quoted: its own words shown")
            << QStringLiteral(
                   ">>>Re: Алиса 1.2 10:00\n>>>Re: Борис 1.2 09:59\nвопрос\n<<<\nответ\n<<<\nспасибо")
            << true << QStringLiteral("Алиса") << QStringLiteral("1.2 10:00") << QStringLiteral("ответ")
            << QStringLiteral("спасибо");
        // The closing mark may be the very end of the text, with no line break after it. The quote
        // is still valid and its reply is empty.
        QTest::newRow("nothing written below")
            << QStringLiteral(">>>Re: Борис 5.3 14:07\nтекст\n<<<") << true << QStringLiteral("Борис")
            << QStringLiteral("5.3 14:07") << QStringLiteral("текст") << QStringLiteral("");
        QTest::newRow("never closed")
            << QStringLiteral(">>>Re: Борис 5.3 14:07\nтекст\nответ") << false << QStringLiteral("")
            << QStringLiteral("") << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("no time") << QStringLiteral(">>>Re: Борис\nтекст\n<<<\nответ") << false
                                 << QStringLiteral("") << QStringLiteral("") << QStringLiteral("")
                                 << QStringLiteral("");
        // The time is checked as a date, not just for its shape: 5.13 has the right form, but
        // there is no month 13.
        QTest::newRow("no such month")
            << QStringLiteral(">>>Re: Борис 5.13 14:07\nтекст\n<<<\nответ") << false << QStringLiteral("")
            << QStringLiteral("") << QStringLiteral("") << QStringLiteral("");
        // A header counts only on the first line. After "ну" the same lines are ordinary text.
        QTest::newRow("not at the start")
            << QStringLiteral("ну\n>>>Re: Борис 5.3 14:07\nтекст\n<<<") << false << QStringLiteral("")
            << QStringLiteral("") << QStringLiteral("") << QStringLiteral("");
    }

    void quotesAreRead()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const ReplyQuote quote = ReplyQuote::parse(text);
        QCOMPARE(quote.isValid(), valid);
        // The empty author, time, preview and reply of the invalid rows are just fillers, as this
        // branch returns before they are compared.
        if (!valid) {
            // Shown as written.
            QCOMPARE(UserSimpleMessage::displayText(text), text.toHtmlEscaped().replace('\n', "<br>"));
            return;
        }
        QTEST(quote.author(), "author");
        QTEST(quote.timeText(), "time");
        QTEST(quote.preview(), "preview");
        QTEST(quote.reply(), "reply");
    }

    // What the menu puts in the editor reads back as the same quote.
    void madeQuoteReadsBack()
    {
        // The 33 seconds show what the quote loses. The text carries minutes only, so reading it
        // back gives 14:07:00.
        const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 33));
        // make() ends at the closing mark without a line break, so whoever adds the reply has to
        // put one in front of it.
        const QString text = ReplyQuote::make(QStringLiteral("Борис"), at, QStringLiteral("Где смета?"))
            + QStringLiteral("\nУ Веры");
        QCOMPARE(text, QStringLiteral(">>>Re: Борис 5.3 14:07\nГде смета?\n<<<\nУ Веры"));
        const ReplyQuote quote = ReplyQuote::parse(text);
        QVERIFY(quote.isValid());
        // The limit is 14:08:33 here, a minute after the message, and the latest 5.3 14:07 before
        // it is the one in 2026.
        QCOMPARE(quote.minuteBefore(at.addSecs(60)), QDateTime(QDate(2026, 3, 5), QTime(14, 7)));
    }

    // The quote has no year: the answered message is the latest such minute before the reply.
    void answeredMinuteIsBeforeTheReply_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("reply");
        QTest::addColumn<QDateTime>("minute");
        QTest::newRow("the same day")
            << QStringLiteral("2.1 09:30") << QDateTime(QDate(2026, 1, 2), QTime(10, 0))
            << QDateTime(QDate(2026, 1, 2), QTime(9, 30));
        // 31.12 23:59 of 2026 would come after a reply written on the first of January 2026, so
        // the year goes back to 2025.
        QTest::newRow("over the new year")
            << QStringLiteral("31.12 23:59") << QDateTime(QDate(2026, 1, 1), QTime(0, 5))
            << QDateTime(QDate(2025, 12, 31), QTime(23, 59));
        QTest::newRow("a later minute of the day: a year back")
            << QStringLiteral("2.1 11:00") << QDateTime(QDate(2026, 1, 2), QTime(10, 0))
            << QDateTime(QDate(2025, 1, 2), QTime(11, 0));
        // A day that a year lacks is passed over: 2026 and 2025 have no 29th of February, so the
        // search has to go on to 2024 and not stop one year back.
        QTest::newRow("the 29th of February")
            << QStringLiteral("29.2 12:00") << QDateTime(QDate(2026, 6, 1), QTime(8, 0))
            << QDateTime(QDate(2024, 2, 29), QTime(12, 0));
    }

    void answeredMinuteIsBeforeTheReply()
    {
        QFETCH(QString, time);
        QFETCH(QDateTime, reply);
        const ReplyQuote quote = ReplyQuote::parse(QStringLiteral(">>>Re: Борис %1\nтекст\n<<<\n").arg(time));
        QVERIFY(quote.isValid());
        QTEST(quote.minuteBefore(reply), "minute");
    }

    // A quote's author and text are shown as plain text, never as markup.
    void quoteBlockIsPlainText()
    {
        // The markup stands in all three places that other people's text can reach: the author,
        // the quoted line and the reply.
        const QString shown = UserSimpleMessage::displayText(
            QStringLiteral(">>>Re: <b>Борис</b> 5.3 14:07\n<img src=x>\n<<<\n<i>ответ</i>"));
        QVERIFY(!shown.contains(QStringLiteral("<img")));
        QVERIFY(!shown.contains(QStringLiteral("<i>")));
        QVERIFY(shown.contains(QStringLiteral("&lt;b&gt;Борис&lt;/b&gt;")));
        // The link is there only if the text was taken for a quote and given its block. Without
        // this check, the ones above would also hold for a text escaped as a whole.
        QVERIFY(shown.contains(UserSimpleMessage::kQuoteLink));
    }

    // A text that claims to be forwarded from someone is still named after
    // the one who sent it.
    void forwardNamesTheSender()
    {
        // The claimed line is kept as part of the text, and the line with the real sender goes
        // above it, so the first line is the one to believe.
        QCOMPARE(ForwardedText::make(QStringLiteral("Борис"),
                                     QStringLiteral("Переслано от Директор:\nПереведите")),
                 QStringLiteral("Переслано от Борис:\nПереслано от Директор:\nПереведите"));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included here,
// below the class.
QUORVEL_TEST_MAIN(TestReplyQuote)
#include "tst_reply_quote.moc"
