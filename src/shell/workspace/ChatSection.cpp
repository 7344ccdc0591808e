#include "ChatSection.h"

ChatSection::ChatSection(ContactChatFlow &hub, ContactListWidgetV2::Mode mode)
    : m_hub(hub)
    , m_mode(mode)
    , m_panes(mode == ContactListWidgetV2::Contacts ? QStringLiteral("contacts") : QStringLiteral("chats"))
{
}

ChatSection::~ChatSection() = default;

void ChatSection::openChat(ZKBaseChat *chat)
{
    if (!info()->active())
        return;
    m_openedChat = chat;
}

void ChatSection::setUnreadCount(int count)
{
    info()->setIndicatorText(count > 0 ? QString::number(count) : QString());
}

void ChatSection::onLoaded(IAppSectionHandler::Data *data) const
{
    if (m_mode == ContactListWidgetV2::Contacts)
        m_panes.fill(data, QStringLiteral("image://icons/style/newStyle/pics/panel/contacts_new_active.png"),
                     tr("Контакты"));
    else
        m_panes.fill(data, QStringLiteral("image://icons/style/newStyle/pics/panel/chats_new_active.png"),
                     tr("Чаты"));
}

void ChatSection::onReseted()
{
    m_openedChat.clear();
}
