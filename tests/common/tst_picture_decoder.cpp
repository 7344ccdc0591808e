// The decoder every picture from outside goes through: the format from the
// content, raster formats only, the declared size checked before decoding.

#include "../support/HostilePictures.h"
#include "PictureDecoder.h"
#include "TestRunner.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;
using Outcome = PictureDecoder::Outcome;

Q_DECLARE_METATYPE(PictureDecoder::Outcome)

namespace {

QByteArray encodedAs(const char *format, int width = 8, int height = 8)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Qt writes no GIF: one white pixel, by hand, on a logical screen of the
// given size (the header declares it apart from the pixel's frame).
QByteArray onePixelGif(int screenWidth = 1, int screenHeight = 1)
{
    const auto word = [](int value) { return QByteArray(1, char(value & 0xff)) + char(value >> 8 & 0xff); };
    return "GIF89a" + word(screenWidth) + word(screenHeight)
        + QByteArray::fromHex("800000ffffff00000021f90401000000002c00000000010001000002024401003b");
}

// An icon holding one 1x1 PNG; its directory entry claims the PNG's own
// size unless claimedBytes says otherwise.
QByteArray pngIcon(quint32 claimedBytes = 0)
{
    const QByteArray png = encodedAs("PNG", 1, 1);
    const auto dword = [](quint32 value) {
        QByteArray bytes;
        for (int byte = 0; byte < 4; ++byte)
            bytes += char(value >> (8 * byte) & 0xff);
        return bytes;
    };
    return QByteArray::fromHex("000001000100")
        + QByteArray::fromHex("010100000100"
                              "2000")
        + dword(claimedBytes ? claimedBytes : quint32(png.size())) + dword(22) + png;
}

} // namespace

class TestPictureDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void dataUrlHeaderNotConsulted();
    void fileRefusedBeforeReading();
    void ownPhotoScaledDown_data();
    void ownPhotoScaledDown();
    void decodedWithinASide_data();
    void decodedWithinASide();
};

void TestPictureDecoder::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PictureDecoder::Outcome>("outcome");
    QTest::addColumn<QSize>("size");

    QTest::newRow("png") << encodedAs("PNG") << Outcome::Decoded << QSize(8, 8);
    QTest::newRow("jpeg") << encodedAs("JPEG") << Outcome::Decoded << QSize(8, 8);
    QTest::newRow("gif") << onePixelGif() << Outcome::Decoded << QSize(1, 1);
    QTest::newRow("gif on the largest screen")
        << onePixelGif(PictureDecoder::kMaxSide, 3) << Outcome::Decoded << QSize(PictureDecoder::kMaxSide, 3);
    // The frame is small, the screen it is drawn on is not: refused before
    // a screen-sized picture is made.
    QTest::newRow("gif screen one pixel too wide")
        << onePixelGif(PictureDecoder::kMaxSide + 1, 1) << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("gif screen 8195 by 16642") << onePixelGif(8195, 16642) << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("icon") << pngIcon() << Outcome::Decoded << QSize(1, 1);
    // The reader would take the claimed bytes at once (1.6 GB for a
    // 182-byte file): refused before reading.
    QTest::newRow("icon claiming more bytes than it has")
        << pngIcon(0x60000000) << Outcome::Broken << QSize(0, 0);
    QTest::newRow("bmp") << encodedAs("BMP") << Outcome::Decoded << QSize(8, 8);
    QTest::newRow("largest side") << HostilePictures::png(PictureDecoder::kMaxSide, 2) << Outcome::Decoded
                                  << QSize(PictureDecoder::kMaxSide, 2);
    QTest::newRow("one pixel too wide")
        << HostilePictures::png(PictureDecoder::kMaxSide + 1, 2) << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("one pixel too high")
        << HostilePictures::png(2, PictureDecoder::kMaxSide + 1) << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("5000 by 5000") << HostilePictures::png(5000, 5000) << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("header claiming 20000 by 20000")
        << HostilePictures::pngHeaderClaiming(20000, 20000) << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("svg") << HostilePictures::svg() << Outcome::NotRaster << QSize(0, 0);
    QTest::newRow("svg with an xml declaration")
        << QByteArray("<?xml version=\"1.0\"?>\n" + HostilePictures::svg()) << Outcome::NotRaster
        << QSize(0, 0);
    QTest::newRow("text") << QByteArray("no picture at all") << Outcome::NotRaster << QSize(0, 0);
    QTest::newRow("empty") << QByteArray() << Outcome::Empty << QSize(0, 0);
}

void TestPictureDecoder::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(PictureDecoder::Outcome, outcome);
    QFETCH(QSize, size);

    Outcome got = Outcome::Decoded;
    const QImage image = PictureDecoder::decode(bytes, &got);
    QCOMPARE(got, outcome);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.isNull(), outcome != Outcome::Decoded);
}

void TestPictureDecoder::dataUrlHeaderNotConsulted()
{
    // A PNG named SVG decodes; an SVG named PNG does not.
    QCOMPARE(PictureDecoder::decodeDataUrl(HostilePictures::dataUrl("svg+xml", encodedAs("PNG"))).size(),
             QSize(8, 8));
    Outcome outcome = Outcome::Decoded;
    QVERIFY(PictureDecoder::decodeDataUrl(HostilePictures::dataUrl("png", HostilePictures::svg()), &outcome)
                .isNull());
    QCOMPARE(outcome, Outcome::NotRaster);
    QVERIFY(PictureDecoder::decodeDataUrl("data:image/png;base64", &outcome).isNull());
    QCOMPARE(outcome, Outcome::Empty);
}

void TestPictureDecoder::fileRefusedBeforeReading()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto write = [&folder](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    Outcome outcome = Outcome::Decoded;
    QCOMPARE(PictureDecoder::decodeFile(write("a.png", encodedAs("PNG")), &outcome).size(), QSize(8, 8));
    QCOMPARE(outcome, Outcome::Decoded);
    QVERIFY(PictureDecoder::decodeFile(write("b.png", HostilePictures::pngHeaderClaiming(9000, 10)), &outcome)
                .isNull());
    QCOMPARE(outcome, Outcome::TooLarge);
    QVERIFY(PictureDecoder::decodeFile(write("c.png", HostilePictures::svg()), &outcome).isNull());
    QCOMPARE(outcome, Outcome::NotRaster);
    QVERIFY(PictureDecoder::decodeFile(folder.filePath("missing.png"), &outcome).isNull());
    QCOMPARE(outcome, Outcome::Empty);
}

// A photo the user picks for an avatar may be larger than a picture from
// outside: it is scaled down on reading instead of refused, within bounds.
// Formats decoded whole before scaling are bounded like a picture from
// outside: a GIF screen of 8707 by 1792 from a few bytes cost a second.
void TestPictureDecoder::ownPhotoScaledDown_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Outcome>("expected");
    QTest::addColumn<QSize>("size");

    QTest::newRow("small kept") << encodedAs("PNG") << Outcome::Decoded << QSize(8, 8);
    QTest::newRow("JPEG photo of 4800 by 2400 scaled while decoded")
        << encodedAs("JPEG", 4800, 2400) << Outcome::Decoded << QSize(4096, 2048);
    QTest::newRow("PNG of 5120 by 2880")
        << HostilePictures::png(5120, 2880) << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("PNG of 4096 by 2304 kept")
        << HostilePictures::png(4096, 2304) << Outcome::Decoded << QSize(4096, 2304);
    QTest::newRow("GIF screen of 8707 by 1792")
        << onePixelGif(8707, 1792) << Outcome::TooLarge << QSize(0, 0);
    // A 44-byte GIF declaring an 11267 by 1792 screen took seconds.
    QTest::newRow("PNG of 6000 by 3000")
        << HostilePictures::pngHeaderClaiming(6000, 3000) << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("GIF screen of 11267 by 1792")
        << onePixelGif(11267, 1792) << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("over the own side")
        << HostilePictures::pngHeaderClaiming(PictureDecoder::kMaxOwnSide + 1, 10) << Outcome::TooLarge
        << QSize(0, 0);
    QTest::newRow("over the own pixels")
        << HostilePictures::pngHeaderClaiming(12000, 12000) << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("svg") << HostilePictures::svg() << Outcome::NotRaster << QSize(0, 0);
}

void TestPictureDecoder::ownPhotoScaledDown()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Outcome, expected);
    QFETCH(QSize, size);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath("own.png"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    Outcome outcome = Outcome::Empty;
    const QImage image = PictureDecoder::decodeOwnFile(file.fileName(), &outcome);
    QCOMPARE(outcome, expected);
    QCOMPARE(image.isNull() ? QSize(0, 0) : image.size(), size);
}

namespace {

QByteArray encoded(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// A thumbnail's decode: a JPEG comes at most side by side (its reader scales
// while decoding), any other format whole; the refusals stay the same.
void TestPictureDecoder::decodedWithinASide_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Outcome>("expected");
    QTest::addColumn<QSize>("size");
    QTest::newRow("a photo, scaled") << encoded(1600, 1200, "JPEG") << Outcome::Decoded << QSize(240, 180);
    QTest::newRow("a tall photo, scaled") << encoded(300, 2400, "JPEG") << Outcome::Decoded << QSize(30, 240);
    QTest::newRow("a small photo, as it is")
        << encoded(200, 100, "JPEG") << Outcome::Decoded << QSize(200, 100);
    QTest::newRow("a PNG, whole") << encoded(600, 300, "PNG") << Outcome::Decoded << QSize(600, 300);
    QTest::newRow("a photo over the side")
        << encoded(PictureDecoder::kMaxSide + 8, 16, "JPEG") << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("a header claiming 100000x100000")
        << HostilePictures::pngHeaderClaiming(100000, 100000) << Outcome::TooLarge << QSize(0, 0);
    QTest::newRow("svg") << HostilePictures::svg() << Outcome::NotRaster << QSize(0, 0);
}

void TestPictureDecoder::decodedWithinASide()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Outcome, expected);
    QFETCH(QSize, size);
    Outcome outcome = Outcome::Empty;
    const QImage image = PictureDecoder::decodeWithin(bytes, 240, &outcome);
    QCOMPARE(outcome, expected);
    QCOMPARE(image.isNull() ? QSize(0, 0) : image.size(), size);
}

QUORVEL_TEST_MAIN(TestPictureDecoder)
#include "tst_picture_decoder.moc"
