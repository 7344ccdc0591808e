/*
 * Decodes a picture with the reader of the format named.
 */
#include "BundledPicture.h"

#include <QImageReader>

QImage BundledPicture::read(const QString &path, const QByteArray &format, int height)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    if (height > 0) {
        const QSize natural = reader.size();
        // Without a known size it is read unscaled; 200x100 at height 50 gives 100x50.
        if (natural.isValid() && natural.height() > 0)
            reader.setScaledSize(QSize(natural.width() * height / natural.height(), height));
    }
    return reader.read();
}
