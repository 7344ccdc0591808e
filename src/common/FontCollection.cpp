/*
 * Builds a new font on each call, so a font that a widget keeps does not follow a later change of
 * the text scale.
 */
#include "FontCollection.h"

#include "TextScale.h"

namespace QuorvelSettings {

namespace {

QFont openSans(int drawnPixels, int weight = -1)
{
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(QuorvelCommon::TextScale::pixels(drawnPixels));
    // The default of -1 leaves QFont's own weight; only the avatar name asks for another.
    if (weight >= 0)
        font.setWeight(weight);
    return font;
}

} // namespace

const FontCollection &FontCollection::getInstance()
{
    static const FontCollection collection;
    return collection;
}

QFont FontCollection::messageTextFont() const
{
    return openSans(14);
}

QFont FontCollection::messageTimeFont() const
{
    return openSans(12);
}

QFont FontCollection::avatarUserNameFont() const
{
    return openSans(15, QFont::Bold);
}

QFont FontCollection::dividerTextFont() const
{
    return openSans(15);
}

} // namespace QuorvelSettings
