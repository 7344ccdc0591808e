#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A picture shipped with the program, read by the format it is known to have.
// Qt's image reader, given a format but left to detect one, loads every image
// plugin installed to ask each whether it reads that format, before its own
// PNG reader is tried; that is a dozen milliseconds on the way to the first
// window. Read here, a PNG needs no plugin and an SVG only the SVG one.
// Pictures from outside go through PictureDecoder instead.
class BundledPicture
{
public:
    BundledPicture() = delete;

    // The picture at path in format ("png", "svg"); with height > 0 scaled to
    // that height, its width in proportion. Null if it cannot be read so.
    [[nodiscard]] static QImage read(const QString &path, const QByteArray &format, int height = 0);
};
