#include "PictureDecoder.h"

#include "common_logging.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

QImage refused(PictureDecoder::Outcome reason, PictureDecoder::Outcome *outcome)
{
    if (outcome)
        *outcome = reason;
    return QImage();
}

// A GIF's frames are drawn onto its logical screen, whose size the header
// declares apart from the frames' (bytes 6..9, little-endian): the picture
// read has the screen's size, which the reader's size() does not report.
QSize gifScreenSize(const QByteArray &head)
{
    if (head.size() < 10)
        return QSize();
    const auto word = [&head](int at) { return uchar(head.at(at)) | uchar(head.at(at + 1)) << 8; };
    return QSize(word(6), word(8));
}

// An icon's first directory entry (the picture read) names the size and the
// place of its picture's bytes (bytes 14..21, little-endian), and the reader
// takes that many bytes at once: they must lie within the data.
bool iconWithinData(const QByteArray &head, qint64 dataSize)
{
    if (head.size() < 22)
        return false;
    const auto dword = [&head](int at) {
        quint32 value = 0;
        for (int byte = 3; byte >= 0; --byte)
            value = value << 8 | uchar(head.at(at + byte));
        return quint64(value);
    };
    return dword(14) + dword(18) <= quint64(dataSize);
}

} // namespace

bool PictureDecoder::isRasterFormat(const QByteArray &format)
{
    // Vector and container formats (svg, svgz, pdf, tiff with its pages...)
    // can expand without bound and are not taken.
    static const QList<QByteArray> kRaster {"png", "jpg", "jpeg", "gif", "bmp", "webp", "ico"};
    return kRaster.contains(format.toLower());
}

QImage PictureDecoder::decode(const QByteArray &bytes, Outcome *outcome)
{
    if (bytes.isEmpty())
        return refused(Outcome::Empty, outcome);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeDevice(&buffer, outcome);
}

QImage PictureDecoder::decodeWithin(const QByteArray &bytes, int side, Outcome *outcome)
{
    if (bytes.isEmpty())
        return refused(Outcome::Empty, outcome);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeDevice(&buffer, outcome, false, side);
}

QImage PictureDecoder::decodeFile(const QString &path, Outcome *outcome)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return refused(Outcome::Empty, outcome);
    return decodeDevice(&file, outcome);
}

QImage PictureDecoder::decodeOwnFile(const QString &path, Outcome *outcome)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return refused(Outcome::Empty, outcome);
    return decodeDevice(&file, outcome, true);
}

QImage PictureDecoder::decodeDevice(QIODevice *device, Outcome *outcome, bool scaleDown, int within)
{
    const QByteArray head = device->peek(22);
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (!isRasterFormat(format)) {
        qCInfo(lcCommon) << "picture refused: format" << (format.isEmpty() ? QByteArray("unknown") : format);
        return refused(Outcome::NotRaster, outcome);
    }
    if (format == "ico" && !iconWithinData(head, device->size())) {
        qCInfo(lcCommon) << "picture refused: an icon whose bytes lie beyond its data";
        return refused(Outcome::Broken, outcome);
    }
    QSize size = reader.size();
    if (format == "gif" && size.isValid())
        size = size.expandedTo(gifScreenSize(head));
    const bool overSide = size.width() > kMaxSide || size.height() > kMaxSide;
    // Only the JPEG reader scales while it decodes; every other format is
    // decoded whole first and then scaled (a GIF of 44 bytes may declare a
    // screen of 8707 by 1792 to paint): it is bounded like a picture from outside.
    const bool scalesWhileDecoding = format == "jpeg" || format == "jpg";
    const qint64 pixels = qint64(size.width()) * size.height();
    if (scaleDown && scalesWhileDecoding && size.isValid() && overSide && size.width() <= kMaxOwnSide
        && size.height() <= kMaxOwnSide && pixels <= kMaxOwnPixels) {
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    } else if (!size.isValid() || overSide) {
        qCInfo(lcCommon) << "picture refused: size" << size << "format" << format;
        return refused(size.isValid() ? Outcome::TooLarge : Outcome::Broken, outcome);
    }
    if (within > 0 && scalesWhileDecoding && !overSide && (size.width() > within || size.height() > within))
        reader.setScaledSize(size.scaled(within, within, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) {
        qCInfo(lcCommon) << "picture refused:" << reader.errorString();
        return refused(Outcome::Broken, outcome);
    }
    if (outcome)
        *outcome = Outcome::Decoded;
    return image;
}

QImage PictureDecoder::decodeDataUrl(const QByteArray &dataUrl, Outcome *outcome)
{
    const int comma = dataUrl.indexOf(',');
    if (comma < 0)
        return refused(Outcome::Empty, outcome);
    return decode(QByteArray::fromBase64(dataUrl.mid(comma + 1)), outcome);
}
