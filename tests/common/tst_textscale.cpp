// Style sheets follow the text scale: their font sizes, and the fixed widths
// of the rules that set one, grow with it, and their heights as far as a
// line of the text needs; nothing else changes, and at the scale 1 the sheet
// is the drawn one. Widgets built at one scale take a new
// one, and the application's font (the desktop's) sets it.

#include "ApplicationFont.h"
#include "TestRunner.h"
#include "TextScale.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QtTest>

namespace {

// The height of a line of text in that family at that pixel size.
int lineOf(const QString &family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setBold(bold);
    font.setPixelSize(pixels);
    return QFontMetrics(font).height();
}

} // namespace

class TestTextScale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QuorvelCommon::TextScale::setFactor(1); }

    void styleSheet_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a font size") << 1.5 << "QLabel { font-size: 14px; color: #2c3743; }"
                                     << "QLabel { font-size: 21px; color: #2c3743; }";
        QTest::newRow("rounded") << 1.25 << "#a { font-size: 13px; }"
                                 << "#a { font-size: 16px; }";
        QTest::newRow("the width of a caption") << 1.5
                                                << "#save { font-size: 14px; min-height: 30px; max-width: "
                                                   "120px; width: 10px; border-width: 1px; }"
                                                << "#save { font-size: 21px; min-height: 30px; max-width: "
                                                   "180px; width: 15px; border-width: 1px; }";
        QTest::newRow("a box without text") << 1.5 << "#bar { max-height: 2px; } #t { font-size: 10px; }"
                                            << "#bar { max-height: 2px; } #t { font-size: 15px; }";
        QTest::newRow("one widget's declarations")
            << 2.0 << "font-family: \"Open Sans\"; font-size: 32px; height: 4px;"
            << QStringLiteral("font-family: \"Open Sans\"; font-size: 64px; height: %1px;")
                   .arg(lineOf(QStringLiteral("Open Sans"), 64));
        // Regression: a button whose sheet fixed its height to its drawn text
        // cut the lower edge of a larger caption.
        QTest::newRow("a height lower than a line of the text")
            << 1.5 << "#save { font-size: 15px; min-height: 20px; max-height: 20px; padding: 4px; }"
            << QStringLiteral("#save { font-size: 23px; min-height: %1px; max-height: %1px; padding: 4px; }")
                   .arg(lineOf(QApplication::font().family(), 23));
        QTest::newRow("a bold caption")
            << 2.0 << "#h { font-size: 18px; font-weight: bold; max-height: 20px; }"
            << QStringLiteral("#h { font-size: 36px; font-weight: bold; max-height: %1px; }")
                   .arg(lineOf(QApplication::font().family(), 36, true));
        QTest::newRow("a height the text fits") << 1.5 << "QPushButton { min-height: 60px; font-size: 12px; }"
                                                << "QPushButton { min-height: 60px; font-size: 18px; }";
        QTest::newRow("scale 1") << 1.0 << "#save { font-size: 14px; max-width: 120px; }"
                                 << "#save { font-size: 14px; max-width: 120px; }";
    }
    void styleSheet()
    {
        QFETCH(qreal, scale);
        QFETCH(QString, drawn);
        QFETCH(QString, expected);
        QuorvelCommon::TextScale::setFactor(scale);
        QCOMPARE(QuorvelCommon::TextScale::styleSheet(drawn), expected);
    }

    // Regression: sizes were taken from the scale once, when a widget was
    // built; a new scale left it as it was.
    void widgetsTakeANewScale_data()
    {
        QTest::addColumn<qreal>("built");
        QTest::addColumn<qreal>("changed");
        QTest::newRow("larger") << 1.0 << 1.5;
        QTest::newRow("smaller") << 1.5 << 1.0;
        QTest::newRow("from one scale to another") << 1.25 << 2.0;
    }
    void widgetsTakeANewScale()
    {
        using namespace QuorvelCommon;
        QFETCH(qreal, built);
        QFETCH(qreal, changed);
        TextScale::setFactor(built);
        QWidget window;
        auto *scaled = new QLabel(QStringLiteral("scaled"), &window);
        scaled->setStyleSheet(
            TextScale::styleSheet(QStringLiteral("QLabel { font-size: 14px; max-width: 100px; }")));
        // A sheet made without the scale is not the scale's to change.
        const QString own = QStringLiteral("QLabel { font-size: 15px; }");
        auto *fixed = new QLabel(QStringLiteral("fixed"), &window);
        fixed->setStyleSheet(own);
        auto *pixels = new QLabel(QStringLiteral("pixels"), &window);
        pixels->setFont(QFont(QStringLiteral("Open Sans")));
        TextScale::setPixelSize(pixels, 12);
        auto *points = new QLabel(QStringLiteral("points"), &window);
        TextScale::setPointSize(points, 11);
        int height = 0;
        TextScale::follow(&window, [&] { height = TextScale::pixels(40); });
        QCOMPARE(height, qRound(40 * built));

        TextScale::setFactor(changed);
        QCOMPARE(scaled->styleSheet(),
                 QStringLiteral("QLabel { font-size: %1px; max-width: %2px; }")
                     .arg(qRound(14 * changed))
                     .arg(qRound(100 * changed)));
        QCOMPARE(fixed->styleSheet(), own);
        QCOMPARE(pixels->font().pixelSize(), qRound(12 * changed));
        QCOMPARE(pixels->font().family(), QStringLiteral("Open Sans"));
        QCOMPARE(points->font().pointSizeF(), 11 * changed);
        QCOMPARE(height, qRound(40 * changed));
    }

    void followingEndsWithItsContext()
    {
        int calls = 0;
        auto *context = new QObject;
        QuorvelCommon::TextScale::follow(context, [&calls] { ++calls; });
        delete context;
        QuorvelCommon::TextScale::setFactor(1.5);
        QCOMPARE(calls, 1);
    }

    // Regression: a font changed on the desktop counted from the next start
    // only. A platform theme that follows the desktop sets the application's
    // font; the scale grows or shrinks as much as its size, and the family
    // the client chose stays.
    void followsTheApplicationFont()
    {
        QuorvelCommon::followDesktopFont();
        const QFont desktop = QApplication::font();
        QVERIFY(desktop.pointSizeF() > 0);
        const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
        // A style sheet that names a family fixes the size of the fonts under
        // it as it is applied.
        QWidget window;
        window.setObjectName(QStringLiteral("window"));
        window.setStyleSheet(QStringLiteral("QWidget#window { font-family: \"Open Sans\"; }"));
        auto *label = new QLabel(QStringLiteral("text"), &window);
        window.show();
        const qreal before = label->font().pointSizeF();
        QFont larger(QStringLiteral("DejaVu Serif"));
        larger.setPointSizeF(desktop.pointSizeF() * 1.5);
        QApplication::setFont(larger);
        QCOMPARE(QuorvelCommon::TextScale::factor(), 1.5);
        QCOMPARE(QApplication::font().family(), desktop.family());
        QCOMPARE(QApplication::font().pointSizeF(), larger.pointSizeF());
        QCOMPARE(label->font().pointSizeF(), before * 1.5);

        QApplication::setFont(desktop);
        QCOMPARE(QuorvelCommon::TextScale::factor(), 1.0);
        QCOMPARE(label->font().pointSizeF(), before);
    }
};

QUORVEL_TEST_MAIN(TestTextScale)
#include "tst_textscale.moc"
