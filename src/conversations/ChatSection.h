#pragma once

#include "AppSection.h"
#include "ContactListWidgetV2.h"
#include "IContactChatCallback.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QStackedWidget>
#include <QVector>

class ChatEditWidget;
class ContactChatFlow;
class QWidget;
class ZKBaseChat;
class ZK_Chat;

// The Contacts (mode Contacts) or Chats (mode Chats) section over the
// workspace's one hub. Whichever of the two is active holds the hub's list
// panel in its left stack and the conversation host in its right stack; its
// own right-hand pages are an empty page and the group-chat editor (made when
// first shown). The Chats section shows the unread total on its navigation
// entry. Both sections hear every request of the shared list panel; only the
// active one acts.
class ChatSection : public AppSection, public IContactChatCallback
{
    Q_DECLARE_TR_FUNCTIONS(ChatSection)

public:
    ChatSection(ContactChatFlow &flow, ContactListWidgetV2::Mode mode);
    ~ChatSection() override;

    ContactListWidgetV2::Mode mode() const { return m_mode; }

    // Opens the conversation and shows the host; nothing unless this section is active.
    void openChat(ZKBaseChat *chat);
    // A found message: its conversation opens at it.
    void openMessage(bool chat, int conversationId, int messageId);
    void onContactUpdated(ZKBaseChat *chat) override;
    // While the editor is shown: selects the chat and, when active, opens it.
    void onChatUpdated(ZKBaseChat *chat) override;

    void showChatWidget();
    // When active: the editor for the chat (null: a new chat).
    void editChat(ZK_Chat *chat);
    // When active: the chat's conversation with its information panel.
    void openChatInfo(ZK_Chat *chat);

    QStackedWidget *leftStack() const { return m_leftStack; }
    QStackedWidget *rightStack() const { return m_rightStack; }
    QWidget *emptyPage() const { return m_emptyPage; }
    // The group-chat editor page; null until the editor is first shown.
    QWidget *chatEditor() const { return m_chatEditor; }

protected:
    void onLoaded(IAppSectionHandler::Data *data) const override;
    void onActivated() override;
    void onDeactivated() override;
    void onReseted() override;

private:
    bool isActive() const { return info()->active(); }
    void setupClient();
    void setupList();
    void setupChat();
    // The group-chat editor page, built when first shown.
    ChatEditWidget *editor();
    // The editor page shown and refilled; with choose, for that chat first.
    void showEditor(bool choose, ZK_Chat *chat);
    void initEditor();
    // The editor left (Cancel, Escape): the conversation host again, and the
    // keyboard, when the editor had it, back on the control that opened it.
    void leaveEditor();
    void setUnreadCount(int count);

    ContactChatFlow &m_flow;
    const ContactListWidgetV2::Mode m_mode;
    QPointer<QStackedWidget> m_leftStack;
    QPointer<QStackedWidget> m_rightStack;
    QPointer<QWidget> m_emptyPage;
    QPointer<QWidget> m_chatEditor;
    // What had the keyboard when the editor was shown (the panel's button or
    // row, the chat's menu button).
    QPointer<QWidget> m_editorOpener;
    // Every connection with a handler of this section: the section may go
    // before the panel, the host, the editor, the link or the store.
    QVector<QMetaObject::Connection> m_connections;
};
