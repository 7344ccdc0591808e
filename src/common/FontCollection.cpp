#include "FontCollection.h"

namespace QuorvelSettings {

namespace {

QFont openSans(int pixelSize, int weight = -1)
{
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(pixelSize);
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

FontCollection::FontCollection()
    : m_messageText(openSans(14))
    , m_messageTime(openSans(12))
    , m_avatarUserName(openSans(15, QFont::Bold))
    , m_dividerText(openSans(15))
{
}

} // namespace QuorvelSettings
