// Style sheets follow the text scale: their font sizes, and the fixed widths
// of the rules that set one, grow with it; nothing else changes, and at the
// scale 1 the sheet is the drawn one.

#include "TestRunner.h"
#include "TextScale.h"

#include <QtTest>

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
        QTest::newRow("rounded") << 1.25 << "#a { font-size: 13px; }" << "#a { font-size: 16px; }";
        QTest::newRow("the width of a caption")
            << 1.5 << "#save { font-size: 14px; min-height: 30px; max-width: 120px; width: 10px; border-width: 1px; }"
            << "#save { font-size: 21px; min-height: 30px; max-width: 180px; width: 15px; border-width: 1px; }";
        QTest::newRow("a box without text") << 1.5 << "#bar { max-height: 2px; } #t { font-size: 10px; }"
                                            << "#bar { max-height: 2px; } #t { font-size: 15px; }";
        QTest::newRow("one widget's declarations") << 2.0 << "font-family: \"Open Sans\"; font-size: 32px; height: 4px;"
                                                   << "font-family: \"Open Sans\"; font-size: 64px; height: 4px;";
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
};

QUORVEL_TEST_MAIN(TestTextScale)
#include "tst_textscale.moc"
