// Feeds one input to the picture decoder. The first byte picks the road:
//   0: the bytes of a picture (an avatar or chat picture from the server)
//   1: a data URL as a peer sends it ("data:image/...;base64,...")
//   2: a picture file the user picked for a picture of their own
// Whatever comes out is a raster picture no larger than the decoder's bound
// (4096 px a side), and the outcome says the same as the picture.

#include "FuzzSupport.h"
#include "PictureDecoder.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

struct Harness
{
    FuzzSupport::Application app {"fuzz_pictures", false};
    QTemporaryDir folder;
};

void check(const QImage &image, PictureDecoder::Outcome outcome)
{
    if ((outcome == PictureDecoder::Outcome::Decoded) == image.isNull())
        FuzzSupport::broken("the outcome and the picture disagree");
    if (image.width() > PictureDecoder::kMaxSide || image.height() > PictureDecoder::kMaxSide)
        FuzzSupport::broken("a picture larger than the bound was decoded");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    // The outcome is read once the decoder has set it: the order in which a
    // call's arguments are evaluated is the compiler's choice.
    PictureDecoder::Outcome outcome = PictureDecoder::Outcome::Broken;
    QImage image;
    switch (data[0] % 3) {
    case 0:
        image = PictureDecoder::decode(rest, &outcome);
        break;
    case 1:
        image = PictureDecoder::decodeDataUrl(rest, &outcome);
        break;
    default: {
        const QString path = harness.folder.filePath(QStringLiteral("picked"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(rest) != rest.size())
            FuzzSupport::broken("cannot write the picked file");
        file.close();
        image = PictureDecoder::decodeOwnFile(path, &outcome);
        break;
    }
    }
    check(image, outcome);
    return 0;
}
