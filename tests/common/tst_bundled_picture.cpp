// The pictures the first window shows, read without loading image plugins.

#include "BundledPicture.h"
#include "SharedDefaults.h"
#include "TestRunner.h"

#include <QtTest>

#include <link.h>

namespace {

// The image plugins mapped into this process, by file name.
QStringList imagePluginsLoaded()
{
    QStringList names;
    // The walk visits the program itself and each shared object mapped at this moment, so calling
    // this before and after a read shows what the read added. A lambda without captures turns into
    // the plain C callback wanted here, which is why the list travels through the data pointer.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const QString path = QString::fromLocal8Bit(info->dlpi_name);
            // A path ending in /imageformats/libqsvg.so is kept as libqsvg.so, so the result does
            // not depend on where Qt is installed.
            if (path.contains(QLatin1String("/imageformats/")))
                static_cast<QStringList *>(data)->append(path.section(QLatin1Char('/'), -1));
            // Anything but zero would end the walk early.
            return 0;
        },
        &names);
    return names;
}

} // namespace

class TestBundledPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First, in a process that has read no picture yet.
    void aPngLoadsNoPluginAnSvgOnlyItsOwn()
    {
        // A plugin mapped before this point would make the comparisons below say nothing about
        // read.
        QVERIFY(imagePluginsLoaded().isEmpty());
        QVERIFY(!BundledPicture::read(SharedDefaults::picturePath(QStringLiteral("wnd/topleft.png")), "png")
                     .isNull());
        QCOMPARE(imagePluginsLoaded(), QStringList());

        QVERIFY(
            !BundledPicture::read(SharedDefaults::picturePath(QStringLiteral("svg/loading2.svg")), "svg", 64)
                 .isNull());
        QCOMPARE(imagePluginsLoaded(), QStringList {QStringLiteral("libqsvg.so")});
    }

    void picturesOfTheFirstWindow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("size");

        QTest::newRow("window icon") << QStringLiteral("ico/quorvel.icns") << QByteArray("png") << 0
                                     << QSize(64, 64);
        QTest::newRow("loading page, top left")
            << QStringLiteral("wnd/topleft.png") << QByteArray("png") << 0 << QSize(140, 94);
        QTest::newRow("loading page, bottom right")
            << QStringLiteral("wnd/bottomright.png") << QByteArray("png") << 0 << QSize(101, 150);
        QTest::newRow("loading picture, scaled")
            << QStringLiteral("svg/loading2.svg") << QByteArray("svg") << 64 << QSize(64, 64);
        // The file is no SVG, so a null picture is wanted, written as an invalid QSize.
        QTest::newRow("a PNG asked for as SVG")
            << QStringLiteral("wnd/topleft.png") << QByteArray("svg") << 0 << QSize();
    }

    void picturesOfTheFirstWindow()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, format);
        QFETCH(int, height);
        QFETCH(QSize, size);

        const QImage picture = BundledPicture::read(SharedDefaults::picturePath(path), format, height);
        // A null QImage reports 0 by 0, while QSize() is -1 by -1, so the null case is mapped by
        // hand to match the row that expects no picture.
        QCOMPARE(picture.isNull() ? QSize() : picture.size(), size);
    }
};

QUORVEL_TEST_MAIN(TestBundledPicture)
#include "tst_bundled_picture.moc"
