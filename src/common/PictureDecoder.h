#pragma once

#include <QByteArray>
#include <QImage>

class QIODevice;
class QString;

// The one road for pictures that come from outside: avatars and chat
// pictures from the server or a peer, and picture files the user picks.
// The format is read from the content (never from a name or a data URL's
// header), only raster formats are taken, and the size the header declares
// is checked before a single pixel is decoded, so a small file cannot make a
// huge picture.
class PictureDecoder
{
public:
    // Pictures larger than this on either side are refused.
    static constexpr int kMaxSide = 4096;
    static constexpr int kMaxOwnSide = 12288;
    static constexpr qint64 kMaxOwnPixels = qint64(64) * 1024 * 1024;

    enum class Outcome {
        Decoded,
        Empty, // no bytes
        NotRaster, // no picture, or a vector or unknown format
        TooLarge, // a side over kMaxSide
        Broken, // the header passed, the pixels did not decode
    };

    PictureDecoder() = delete;

    // The picture in bytes; null for anything refused, the reason in outcome.
    [[nodiscard]] static QImage decode(const QByteArray &bytes, Outcome *outcome = nullptr);
    // The picture in bytes through the same checks, no larger than side by
    // side where its reader can scale it while decoding (a JPEG: far less
    // work than decoding it whole); any other format comes whole, for the
    // caller to scale. Null for anything refused.
    [[nodiscard]] static QImage decodeWithin(const QByteArray &bytes, int side, Outcome *outcome = nullptr);
    // The picture of a data URL ("data:image/<format>;base64,<Base64>"): the
    // Base64 after the first comma, whatever the header names.
    [[nodiscard]] static QImage decodeDataUrl(const QByteArray &dataUrl, Outcome *outcome = nullptr);
    // The picture in a file, read through the same checks; the file is not
    // read whole unless it passes them.
    [[nodiscard]] static QImage decodeFile(const QString &path, Outcome *outcome = nullptr);
    // A picture file the user picked for a picture of their own (an avatar, a
    // chat picture): a larger JPEG photo is scaled down to fit kMaxSide while
    // it is decoded, up to kMaxOwnSide a side and kMaxOwnPixels in all; any
    // other format is decoded whole first (and a GIF's whole screen however
    // small its frames), so it is bounded like a picture from outside. Beyond
    // that, refused before a pixel is decoded.
    [[nodiscard]] static QImage decodeOwnFile(const QString &path, Outcome *outcome = nullptr);
    // True for a format the decoder takes ("png", "jpeg", ...).
    [[nodiscard]] static bool isRasterFormat(const QByteArray &format);

private:
    static QImage decodeDevice(QIODevice *device, Outcome *outcome, bool scaleDown = false, int within = 0);
};
