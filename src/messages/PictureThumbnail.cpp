/*
 * Decides by name and size which files get a thumbnail, and turns an open file into a small or
 * whole image. Both readers go through boundedBytes, so the decoder gets either the complete file
 * or no bytes.
 */
#include "PictureThumbnail.h"

#include "PictureDecoder.h"

#include <QFileInfo>
#include <QIODevice>
#include <QThreadPool>

bool PictureThumbnail::isPictureName(const QString &name)
{
    // Only the part after the last dot counts, in any case: "Photo.JPG" gives "jpg".
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")
        || suffix == QLatin1String("gif") || suffix == QLatin1String("bmp")
        || suffix == QLatin1String("webp");
}

bool PictureThumbnail::fetchedOnItsOwn(const QString &name, qint64 size)
{
    return size > 0 && size <= kDownloadLimit && isPictureName(name);
}

namespace {

// The file's bytes from its start, empty when it is over the limit.
QByteArray boundedBytes(QIODevice *file)
{
    if (!file || !file->seek(0))
        return {};
    // The one byte over the limit tells a file of exactly 10,000,000 bytes, which is kept, from a
    // longer one.
    const QByteArray bytes = file->read(PictureThumbnail::kDownloadLimit + 1);
    return bytes.size() > PictureThumbnail::kDownloadLimit ? QByteArray() : bytes;
}

} // namespace

QImage PictureThumbnail::wholeFromFile(QIODevice *file)
{
    return PictureDecoder::decode(boundedBytes(file));
}

QImage PictureThumbnail::fromFile(QIODevice *file)
{
    const QImage picture = PictureDecoder::decodeWithin(boundedBytes(file), kSide);
    if (picture.isNull())
        return {};
    // Scaling would enlarge a small picture, so it is returned as it is; 960 by 480 becomes 240 by
    // 120.
    if (picture.width() <= kSide && picture.height() <= kSide)
        return picture;
    return picture.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QThreadPool *PictureThumbnail::decoders()
{
    // Created on first use and not deleted, so the pool lasts as long as the process.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return pool;
}
