#pragma once

// Pictures a hostile peer or server sends in place of an avatar or a chat
// picture, made in memory: a small vector picture, raster pictures larger
// than a client decodes, and a header that claims a huge picture.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

namespace TestSupport::HostilePictures {

inline QByteArray dataUrl(const QByteArray &namedFormat, const QByteArray &bytes)
{
    return "data:image/" + namedFormat + ";base64," + bytes.toBase64();
}

// 64 by 64 pixels drawn from a few bytes of text; its sizes could be anything.
inline QByteArray svg()
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
           R"(<rect width="64" height="64" fill="red"/></svg>)";
}

inline QByteArray png(int width, int height, QImage::Format format = QImage::Format_Mono)
{
    QImage image(width, height, format);
    image.fill(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Four bytes, most significant first.
inline QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A PNG whose header claims width by height while its data holds one pixel.
inline QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    QByteArray bytes = png(1, 1);
    // Signature (8), IHDR length (4) and type (4), then width and height.
    constexpr int kWidthAt = 16;
    bytes.replace(kWidthAt, 4, bigEndian(width));
    bytes.replace(kWidthAt + 4, 4, bigEndian(height));
    const quint32 crc = crc32Of(bytes.mid(12, 4 + 13));
    bytes.replace(12 + 4 + 13, 4, bigEndian(crc));
    return bytes;
}

} // namespace TestSupport::HostilePictures
