#include "ApplicationFont.h"

#include "TextScale.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace QuorvelCommon {

namespace {

const QString kFamily = QStringLiteral("Open Sans");
// Debian's fonts-noto-color-emoji.
const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");

} // namespace

void installApplicationFont()
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/ttf/OpenSans-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/ttf/OpenSans-SemiBold.ttf"));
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
}

} // namespace QuorvelCommon
