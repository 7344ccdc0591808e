/*
 * Checks how the icon provider turns a picture id and a requested size into a pixmap, and how it
 * builds the address a page uses. The slots come in pairs: a _data slot fills a table and Qt Test
 * runs its partner once for each row. Every run that draws makes its own provider, so no state
 * passes between rows. The pictures are red on the left and blue on the right, so sampling a pixel
 * near each side shows both that the right file was found and that it fills the requested area.
 */
#include "ImageProvider.h"
#include "TestRunner.h"

#include <QPixmap>
#include <QtTest>

class TestImageProvider : public QObject
{
    Q_OBJECT

private:
    static QColor colorAt(const QPixmap &pixmap, int x, int y) { return pixmap.toImage().pixelColor(x, y); }

private Q_SLOTS:
    void sizes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        // Width and height are settled separately: one that is zero or negative becomes 256 while
        // the other is kept, so (0, 30) gives 256 × 30. A default-constructed QSize is (-1, -1),
        // so both sides fall back.
        QTest::newRow("requested size")
            << QStringLiteral("qml-test/halves.png") << QSize(40, 40) << QSize(40, 40);
        QTest::newRow("width 0 becomes the default")
            << QStringLiteral("qml-test/halves.png") << QSize(0, 30) << QSize(256, 30);
        QTest::newRow("height 0 becomes the default")
            << QStringLiteral("qml-test/halves.png") << QSize(12, 0) << QSize(12, 256);
        // An Image without sourceSize asks with an invalid size.
        QTest::newRow("no size asked") << QStringLiteral("qml-test/halves.png") << QSize() << QSize(256, 256);
        QTest::newRow("negative width")
            << QStringLiteral("qml-test/halves.png") << QSize(-5, 16) << QSize(256, 16);
        // A file that cannot be found still yields a pixmap of the requested size, not a null one.
        QTest::newRow("missing picture keeps the size")
            << QStringLiteral("qml-test/missing.png") << QSize(20, 10) << QSize(20, 10);
    }
    void sizes()
    {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        ImageProvider provider;
        QSize reported;
        const QPixmap pixmap = provider.requestPixmap(id, &reported, requested);
        QCOMPARE(pixmap.size(), expected);
        // The size reported through the pointer must be the size delivered, defaults included, not
        // the raw request.
        QCOMPARE(reported, expected);
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("id");
        // Four spellings of one picture; the colour checks pass only if each of them leads to the
        // same file.
        QTest::newRow("resource path") << QStringLiteral("qml-test/halves.png");
        QTest::newRow("without extension is a png") << QStringLiteral("qml-test/halves");
        QTest::newRow("with the scheme") << QStringLiteral("image://icons/qml-test/halves.png");
        QTest::newRow("already a resource path") << QStringLiteral(":/qml-test/halves.png");
    }
    void lookups()
    {
        QFETCH(QString, id);
        ImageProvider provider;
        // The size pointer is optional, so a caller may pass null. At 40 pixels wide the colours
        // meet at x = 20, and 5 and 35 lie well clear of any blending there.
        const QPixmap pixmap = provider.requestPixmap(id, nullptr, QSize(40, 40));
        QCOMPARE(colorAt(pixmap, 5, 20), QColor(Qt::red));
        QCOMPARE(colorAt(pixmap, 35, 20), QColor(Qt::blue));
    }

    void bitmapIsStretched()
    {
        ImageProvider provider;
        const QPixmap pixmap
            = provider.requestPixmap(QStringLiteral("qml-test/halves.png"), nullptr, QSize(80, 10));
        // Samples near opposite corners catch an empty margin on either axis.
        QCOMPARE(colorAt(pixmap, 2, 1), QColor(Qt::red));
        QCOMPARE(colorAt(pixmap, 77, 8), QColor(Qt::blue));
    }

    void svgIsStretchedToTheFullSize()
    {
        // 200 × 50 drawn into a square: kept proportions would leave the bottom empty.
        ImageProvider provider;
        const QPixmap pixmap
            = provider.requestPixmap(QStringLiteral("qml-test/wide.svg"), nullptr, QSize(40, 40));
        // Kept proportions would make the picture 40 × 10, since 40 * 50 / 200 = 10. Row 35 is
        // then empty if it sits at the top or the middle, and row 2 is empty if it is centred.
        QCOMPARE(colorAt(pixmap, 5, 35), QColor(Qt::red));
        QCOMPARE(colorAt(pixmap, 35, 35), QColor(Qt::blue));
        QCOMPARE(colorAt(pixmap, 35, 2), QColor(Qt::blue));
    }

    // "?grey": the same picture, each pixel's brightness weighted
    // 0.344 / 0.5 / 0.156 over red, green and blue; transparency kept.
    void greyForm_data()
    {
        QTest::addColumn<QString>("id");
        // The suffix has to be split off before the lookup, or the scheme, the missing extension
        // and the svg type would no longer be recognised.
        QTest::newRow("bitmap") << QStringLiteral("qml-test/halves.png?grey");
        QTest::newRow("with the scheme") << QStringLiteral("image://icons/qml-test/halves.png?grey");
        QTest::newRow("without extension") << QStringLiteral("qml-test/halves?grey");
        QTest::newRow("svg") << QStringLiteral("qml-test/wide.svg?grey");
    }
    void greyForm()
    {
        QFETCH(QString, id);
        ImageProvider provider;
        QSize reported;
        const QPixmap pixmap = provider.requestPixmap(id, &reported, QSize(40, 40));
        QCOMPARE(reported, QSize(40, 40));
        // Pure red gives 0.344 * 255 = 87.7, rounded to 88; pure blue gives 0.156 * 255 = 39.8,
        // rounded to 40.
        QCOMPARE(colorAt(pixmap, 5, 20), QColor(88, 88, 88));
        QCOMPARE(colorAt(pixmap, 35, 20), QColor(40, 40, 40));
    }

    void unusablePicturesAreTransparent_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("missing file") << QStringLiteral("qml-test/missing.png");
        QTest::newRow("broken svg") << QStringLiteral("qml-test/broken.svg");
        QTest::newRow("missing file in grey") << QStringLiteral("qml-test/missing.png?grey");
    }
    void unusablePicturesAreTransparent()
    {
        QFETCH(QString, id);
        ImageProvider provider;
        const QImage image = provider.requestPixmap(id, nullptr, QSize(8, 8)).toImage();
        // Only alpha is compared, because the colour stored in a fully transparent pixel does not
        // show.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
    }

    void source_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // An empty name stays empty instead of becoming a bare provider address, and a name that
        // is already an address keeps its own provider.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("already a url")
            << QStringLiteral("image://other/x.png") << QStringLiteral("image://other/x.png");
        QTest::newRow("resource path")
            << QStringLiteral("style/newStyle/pics/panel/file_active.png")
            << QStringLiteral("image://icons/style/newStyle/pics/panel/file_active.png");
    }
    void source()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ImageProvider::source(name), expected);
        QCOMPARE(ImageProvider::scheme(), QStringLiteral("icons"));
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
QUORVEL_TEST_MAIN(TestImageProvider)
#include "tst_imageprovider.moc"
