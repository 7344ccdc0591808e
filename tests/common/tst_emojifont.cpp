// Emoji in texts are drawn in colour with the application's font.
// Regression: they came out as empty boxes (no colour emoji font, and none
// behind "Open Sans"), or in black where another font had a plain glyph.

#include "ApplicationFont.h"
#include "TestRunner.h"

#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QtTest>

namespace {

// Pixels clearly neither grey nor white: what a colour glyph leaves.
int colouredPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.hsvSaturation() > 80 && colour.value() > 60)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestEmojiFont : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFontDatabase().families().contains(QStringLiteral("Noto Color Emoji")),
                 "the colour emoji font is missing: scripts/setup installs fonts-noto-color-emoji");
        QuorvelCommon::installApplicationFont();
    }

    void emojiInColour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("thumbs up") << QStringLiteral("👍");
        QTest::newRow("party popper") << QStringLiteral("🎉");
        QTest::newRow("red heart") << QStringLiteral("❤️");
        QTest::newRow("smiling face") << QStringLiteral("☺️");
    }
    void emojiInColour()
    {
        QFETCH(QString, text);
        // A label as the panes show names and messages: the application's font.
        QLabel label(text);
        QCOMPARE(label.font().family(), QStringLiteral("Open Sans"));
        label.setStyleSheet(QStringLiteral("QLabel { background: white; font-size: 32px; }"));
        label.adjustSize();
        const QImage picture = label.grab().toImage();
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            picture.save(QDir(folder).filePath(QStringLiteral("emoji-%1.png")
                                                   .arg(QTest::currentDataTag())
                                                   .replace(QLatin1Char(' '), QLatin1Char('-'))));
        QVERIFY2(colouredPixels(picture) > 50, qPrintable(QString::number(colouredPixels(picture))));
    }
};

QUORVEL_TEST_MAIN(TestEmojiFont)
#include "tst_emojifont.moc"
