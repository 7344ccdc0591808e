#include "SnippetFit.h"
#include "TestRunner.h"

#include <QFontMetrics>
#include <QtTest>

namespace {

QString marked(const SnippetFit::Fitted &fitted, int which = 0)
{
    const QPoint mark = fitted.marks.value(which, QPoint(-1, 0));
    return mark.x() < 0 ? QString() : fitted.text.mid(mark.x(), mark.y());
}

} // namespace

// A found message's line in the search list shows the words that were searched for.
class TestSnippetFit : public QObject
{
    Q_OBJECT

private:
    QFont m_font;
    const QString m_lead
        = QStringLiteral("Коллеги, напоминаю про собрание и обсуждение плана на следующую неделю, "
                         "а также про ");

private Q_SLOTS:
    void initTestCase() { m_font.setPixelSize(13); }

    // The mark near the end of a text wider than the line: what comes before it gives way.
    void markPastTheEdgeComesIntoSight_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow panel") << 240;
        QTest::newRow("wide panel") << 420;
    }
    void markPastTheEdgeComesIntoSight()
    {
        QFETCH(int, width);
        const QFontMetrics metrics(m_font);
        const QString text = m_lead + QStringLiteral("задачи и сроки релиза в пятницу, без опозданий.");
        const int at = text.indexOf(QStringLiteral("задачи и сроки"));
        QVERIFY(metrics.horizontalAdvance(text.left(at + 14)) > width);

        const SnippetFit::Fitted fitted = SnippetFit::fit(text, {QPoint(at, 14)}, metrics, width);
        QVERIFY(fitted.text.startsWith(QChar(0x2026)));
        QCOMPARE(marked(fitted), QStringLiteral("задачи и сроки"));
        const QPoint mark = fitted.marks.first();
        QVERIFY(metrics.horizontalAdvance(fitted.text.left(mark.x() + mark.y())) <= width);
        QVERIFY(metrics.horizontalAdvance(fitted.text) <= width);
        // Some words before the mark stay, from a word's start.
        QVERIFY(mark.x() > 1);
        QVERIFY(fitted.text.at(1) != QLatin1Char(' '));
        QVERIFY(text.at(text.indexOf(fitted.text.mid(1, 5)) - 1) == QLatin1Char(' '));
    }

    // The cut falls inside a long word before the mark: the word stays whole
    // when the mark still fits after it.
    void wordBeforeTheMarkStays()
    {
        const QFontMetrics metrics(m_font);
        const QString text = m_lead + QStringLiteral("переговорной задачи и сроки");
        const int at = text.indexOf(QStringLiteral("задачи"));
        const int width = metrics.horizontalAdvance(QChar(0x2026) + text.mid(at - 13)) + 10;
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("переговорной ")) > width / 4);

        const SnippetFit::Fitted fitted = SnippetFit::fit(text, {QPoint(at, 6)}, metrics, width);
        QCOMPARE(fitted.text, QChar(0x2026) + QStringLiteral("переговорной задачи и сроки"));
        QCOMPARE(marked(fitted), QStringLiteral("задачи"));
    }

    // A mark that fits stays where it is; only the tail is elided.
    void markInSightStays()
    {
        const QFontMetrics metrics(m_font);
        const QString text = QStringLiteral("Отчёт готов, ") + m_lead;
        const SnippetFit::Fitted fitted = SnippetFit::fit(text, {QPoint(0, 5)}, metrics, 240);
        QVERIFY(!fitted.text.startsWith(QChar(0x2026)));
        QVERIFY(fitted.text.endsWith(QChar(0x2026)));
        QCOMPARE(marked(fitted), QStringLiteral("Отчёт"));
    }

    // Every mark moves with the text; a character outside the basic plane
    // is never split by the cut.
    void marksMoveWithTheCut()
    {
        const QFontMetrics metrics(m_font);
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        const QString text
            = QStringLiteral("план ") + m_lead + emoji + emoji + emoji + QStringLiteral(" план и срок");
        const int second = text.lastIndexOf(QStringLiteral("план"));
        const SnippetFit::Fitted fitted
            = SnippetFit::fit(text, {QPoint(second, 4), QPoint(second + 7, 4)}, metrics, 200);
        QCOMPARE(fitted.marks.size(), 2);
        QCOMPARE(marked(fitted, 0), QStringLiteral("план"));
        QCOMPARE(marked(fitted, 1), QStringLiteral("срок"));
        QVERIFY(!fitted.text.at(1).isLowSurrogate());
    }

    // Without marks (the text had none in its piece) the text is only elided.
    void noMarksOnlyElided()
    {
        const QFontMetrics metrics(m_font);
        const SnippetFit::Fitted fitted = SnippetFit::fit(m_lead, {}, metrics, 200);
        QCOMPARE(fitted.text, metrics.elidedText(m_lead, Qt::ElideRight, 200));
        QVERIFY(fitted.marks.isEmpty());
    }
};

QUORVEL_TEST_MAIN(TestSnippetFit)
#include "tst_snippet_fit.moc"
