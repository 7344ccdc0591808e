#pragma once

#include <QImage>
#include <QString>

class QIODevice;
class QThreadPool;

// The small picture a picture file shows in the history. A picture file of
// the history is fetched on its own for it only up to kDownloadLimit bytes
// (as its record says); the bytes are decrypted and checked as any download
// is, read by the one bounded decoder for pictures from outside, scaled down
// and dropped: nothing of it is written anywhere but the transfer's unnamed
// temporary files.
class PictureThumbnail
{
public:
    static constexpr qint64 kDownloadLimit = 10 * 1000 * 1000;
    static constexpr int kSide = 240;

    PictureThumbnail() = delete;

    // A name a picture file of a format the decoder takes ends with.
    [[nodiscard]] static bool isPictureName(const QString &name);
    // A file of that name and record size is fetched for its thumbnail.
    [[nodiscard]] static bool fetchedOnItsOwn(const QString &name, qint64 size);
    // The thumbnail of the picture in the file (read from its start, no more
    // than kDownloadLimit bytes): at most kSide a side; null when the decoder
    // refuses it (no picture, a vector one, one too large, broken). Any thread.
    [[nodiscard]] static QImage fromFile(QIODevice *file);
    // The whole picture in the file, through the same checks; null when the
    // decoder refuses it. Any thread.
    [[nodiscard]] static QImage wholeFromFile(QIODevice *file);
    // The threads thumbnails are decoded on: two, so that a page of large
    // pictures decodes at most two whole pictures at a time.
    static QThreadPool *decoders();
};
