#include "ApplicationFont.h"

#include "TextScale.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QResource>

namespace QuorvelCommon {

namespace {

const QString kFamily = QStringLiteral("Open Sans");
// Debian's fonts-noto-color-emoji.
const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");

// A font of the program's resources. Stored uncompressed, it is read where
// it lies in the program's file; by its path, Qt would keep a copy of the file
// on the heap, and a second one for each face it draws with.
void addResourceFont(const QString &path)
{
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), int(resource.size())));
    else
        QFontDatabase::addApplicationFont(path);
}

} // namespace

void installApplicationFont()
{
    addResourceFont(QStringLiteral(":/ttf/OpenSans-Regular.ttf"));
    addResourceFont(QStringLiteral(":/ttf/OpenSans-SemiBold.ttf"));
    // Glyphs the family lacks are looked up in its substitutes first, and only
    // then in the system's fallbacks (which draw some emoji in black or not
    // at all).
    if (!QFont::substitutes(kFamily).contains(kEmojiFamily))
        QFont::insertSubstitution(kFamily, kEmojiFamily);
    // Sizes we set ourselves follow the size the desktop chose for its text.
    TextScale::setFactor(TextScale::desktopFactor());
    QFont font = QGuiApplication::font();
    font.setFamily(kFamily);
    QApplication::setFont(font);
    followDesktopFont();
}

void followDesktopFont()
{
    static bool following = false;
    if (following)
        return;
    following = true;
    // The scale belongs to the application font of this moment.
    const QFont start = QGuiApplication::font();
    const qreal startFactor = TextScale::factor();
    QObject::connect(qApp, &QGuiApplication::fontChanged, qApp, [start, startFactor](const QFont &font) {
        // A font sized in pixels says nothing of the desktop's text size.
        if (start.pointSizeF() > 0 && font.pointSizeF() > 0)
            TextScale::setFactor(startFactor * font.pointSizeF() / start.pointSizeF());
        if (font.family() != start.family()) {
            QFont ours = font;
            ours.setFamily(start.family());
            QApplication::setFont(ours);
        }
    });
}

} // namespace QuorvelCommon
