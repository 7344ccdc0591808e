// Pictures a style sheet names in the palette's colours ("@tint") are drawn
// once a process, whether the GUI thread draws them when a sheet first names
// them or a worker drew them ahead: every name a sheet gets is a file of the
// picture in the role's colours, a picture is never drawn into two files,
// and a scheme changed since the pictures were drawn ahead gets its own.

#include "Palette.h"
#include "TestRunner.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace QuorvelCommon;

namespace {

const QString kSheet
    = QStringLiteral("QLabel#a { image: url(@tint(accentText):/style/newStyle/pics/msg/attach.svg); }\n"
                     "QLabel#b { image: url(@tint(accentText,paper):/style/newStyle/pics/msg/send.svg); }\n"
                     "QLabel#c { image: url(@tint(textMuted):/style/newStyle/pics/msg/send_time.svg); }\n"
                     "QLabel#d { image: url(@tint(disabled):/style/newStyle/pics/msg/call_disabled.svg); }\n"
                     "QLabel#e { color: @text; }\n");

// The files the resolved sheet names, in its order.
QStringList namedFiles(const QString &resolved)
{
    QStringList files;
    static const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    QRegularExpressionMatchIterator matches = url.globalMatch(resolved);
    while (matches.hasNext())
        files << matches.next().captured(1);
    return files;
}

// Every pixel that shows is in one of the colours, and the first colour shows.
void checkDrawnIn(const QString &file, const QColor &colour, const QColor &second = QColor())
{
    const QImage image(file);
    QVERIFY2(!image.isNull(), qPrintable(file));
    bool firstShown = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            const QRgb solid = qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
            const bool isFirst = solid == colour.rgb();
            firstShown = firstShown || isFirst;
            QVERIFY2(
                isFirst || (second.isValid() && solid == second.rgb()),
                qPrintable(
                    QStringLiteral("%1 at %2,%3: %4").arg(file).arg(x).arg(y).arg(QColor(solid).name())));
        }
    }
    QVERIFY(firstShown);
}

void checkSheet(const QString &resolved)
{
    const QStringList files = namedFiles(resolved);
    QCOMPARE(files.size(), 4);
    for (const QString &file : files) {
        QVERIFY2(!file.startsWith(QLatin1Char(':')), qPrintable(file));
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
    }
    QCOMPARE(QSet<QString>(files.cbegin(), files.cend()).size(), 4);
    checkDrawnIn(files[0], Palette::colour(QStringLiteral("accentText")));
    checkDrawnIn(files[1], Palette::colour(QStringLiteral("accentText")),
                 Palette::colour(QStringLiteral("paper")));
    checkDrawnIn(files[2], Palette::colour(QStringLiteral("textMuted")));
    checkDrawnIn(files[3], Palette::colour(QStringLiteral("disabled")));
    QVERIFY(resolved.contains(Palette::colour(QStringLiteral("text")).name()));
}

} // namespace

class TestPaletteTints : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Palette::setScheme(Palette::Scheme::Light); }

    // Resolved while the worker may still be drawing them: the GUI thread
    // waits for a picture being drawn and draws those not started.
    void drawnAheadAndResolvedAtOnce()
    {
        Palette::makeTintsAhead({kSheet});
        const QString resolved = Palette::resolve(kSheet);
        checkSheet(resolved);
        // The worker, done now or later, draws none of them again.
        QTest::qWait(300);
        QCOMPARE(Palette::resolve(kSheet), resolved);
        for (int round = 0; round < 3; ++round) {
            Palette::makeTintsAhead({kSheet});
            QCOMPARE(Palette::resolve(kSheet), resolved);
        }
    }

    // Another scheme: its own pictures, drawn when its sheet first names them.
    void schemeChangedSinceDrawnAhead_data()
    {
        QTest::addColumn<Palette::Scheme>("scheme");
        QTest::newRow("dark") << Palette::Scheme::Dark;
        QTest::newRow("high contrast") << Palette::Scheme::HighContrast;
    }

    void schemeChangedSinceDrawnAhead()
    {
        QFETCH(Palette::Scheme, scheme);
        Palette::makeTintsAhead({kSheet});
        const QStringList light = namedFiles(Palette::resolve(kSheet));
        Palette::setScheme(scheme);
        const QString resolved = Palette::resolve(kSheet);
        checkSheet(resolved);
        for (const QString &file : namedFiles(resolved))
            QVERIFY2(!light.contains(file), qPrintable(file));
        Palette::setScheme(Palette::Scheme::Light);
        QCOMPARE(namedFiles(Palette::resolve(kSheet)), light);
    }

    // A picture that cannot be read keeps its own name.
    void unreadablePictureKeepsItsName()
    {
        const QString sheet
            = QStringLiteral("QLabel { image: url(@tint(accentText):/no/such/picture.svg); }");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no picture to draw")));
        QCOMPARE(Palette::resolve(sheet), QStringLiteral("QLabel { image: url(:/no/such/picture.svg); }"));
    }
};

QUORVEL_TEST_MAIN(TestPaletteTints)
#include "tst_palette_tints.moc"
