#pragma once

#include <QFont>

namespace QuorvelSettings {

// Ready-made "Open Sans" fonts for text that widgets paint themselves, at the
// text scale (TextScale) of the moment they are asked for.
class FontCollection
{
public:
    static const FontCollection &getInstance();

    QFont messageTextFont() const;
    QFont messageTimeFont() const;
    QFont avatarUserNameFont() const;
    QFont dividerTextFont() const;

private:
    FontCollection() = default;
};

} // namespace QuorvelSettings
