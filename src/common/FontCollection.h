#pragma once

#include <QFont>

namespace QuorvelSettings {

// Ready-made "Open Sans" fonts for text that widgets paint themselves.
class FontCollection
{
public:
    static const FontCollection &getInstance();

    QFont messageTextFont() const { return m_messageText; }
    QFont messageTimeFont() const { return m_messageTime; }
    QFont avatarUserNameFont() const { return m_avatarUserName; }
    QFont dividerTextFont() const { return m_dividerText; }

private:
    FontCollection();

    QFont m_messageText;
    QFont m_messageTime;
    QFont m_avatarUserName;
    QFont m_dividerText;
};

} // namespace QuorvelSettings
