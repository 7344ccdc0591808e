#include "ChatSection.h"

#include "ContactChatFlow.h"

ChatSection::ChatSection(ContactChatFlow &hub, ContactListWidgetV2::Mode mode)
    : m_hub(hub)
    , m_mode(mode)
    , m_panes(mode == ContactListWidgetV2::Contacts ? QStringLiteral("contacts") : QStringLiteral("chats"))
{
    if (ContactListWidgetV2 *panel = hub.panel())
        m_openConnection = QObject::connect(panel, &ContactListWidgetV2::sgOpenChat, panel,
                                            [this](ZKBaseChat *chat) { openChat(chat); });
}

ChatSection::~ChatSection()
{
    QObject::disconnect(m_openConnection);
}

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

void ChatSection::onActivated()
{
    m_hub.showPanelIn(m_panes.left(), m_mode);
}

void ChatSection::onReseted()
{
    m_openedChat.clear();
}
