#pragma once

#include "AppSection.h"
#include "ContactListWidgetV2.h"
#include "PlaceholderPanes.h"
#include "ZKBaseChat.h"

#include <QCoreApplication>
#include <QPointer>

class ContactChatFlow;

// Stand-in for the Contacts (mode 0) and Chats (mode 2) sections over the
// shared hub until the conversations area lands: while active, the section
// shows the hub's contact-list panel in its mode and takes the conversations
// the panel opens.
class ChatSection : public AppSection
{
    Q_DECLARE_TR_FUNCTIONS(ChatSection)

public:
    ChatSection(ContactChatFlow &hub, ContactListWidgetV2::Mode mode);
    ~ChatSection() override;

    ContactListWidgetV2::Mode mode() const { return m_mode; }

    // Opens the conversation of the chat; nothing unless this section is active.
    void openChat(ZKBaseChat *chat);
    // The conversation opened last; null when none is or it was removed.
    ZKBaseChat *openedChat() const { return m_openedChat.data(); }

    // The badge: the count when above 0, otherwise none.
    void setUnreadCount(int count);

protected:
    void onLoaded(IAppSectionHandler::Data *data) const override;
    void onActivated() override;
    void onReseted() override;

private:
    ContactChatFlow &m_hub;
    const ContactListWidgetV2::Mode m_mode;
    PlaceholderPanes m_panes;
    QPointer<ZKBaseChat> m_openedChat;
    QMetaObject::Connection m_openConnection;
};
