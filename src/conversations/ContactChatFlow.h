#pragma once

#include "ContactListWidgetV2.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVector>

class ContactList;
struct ConversationRef;
struct SearchHit;
class IContactChatCallback;
class MessageSearch;
class QJsonObject;
class QWidget;
class WSClient;
class QuietRules;
class Wnd_MsgHistory;
class ZKBaseChat;
class ZK_Chat;
class ZK_Crypt;
class ZK_Group;
class ZK_User;
namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

// The messaging hub of one signed-in workspace. It makes the one contact-list
// panel and the one conversation host that the Contacts and Chats sections
// show, wires the server link to both (events in, their requests out), and
// applies itself the events that change the contact store: contacts, chats,
// presence, contact groups and the subscription of a contact just added.
//
// Ownership: the panel and the host live in whichever section's stacks hold
// them (or under the owner widget); the hub holds both through guarded
// pointers and deletes what is left of them when it goes. Connections whose
// handler is a function object have the process-wide link or store as sender,
// so the hub keeps them and cuts them in its destructor.
class ContactChatFlow : public QObject
{
    Q_OBJECT

public:
    // What the hub, its panel, host and pages work with; null takes the process-wide one.
    struct Services
    {
        WSClient *link = nullptr;
        ContactList *store = nullptr;
        QuorvelSettings::Parameters *parameters = nullptr;
        ZK_Crypt *crypt = nullptr;
        QuorvelSettings::Settings *settings = nullptr;
        // Message search of the account; none: the panel finds names only.
        MessageSearch *search = nullptr;
    };

    // parent: the owner of the panel, the host and the group dialogs.
    explicit ContactChatFlow(QWidget *parent);
    ContactChatFlow(QWidget *parent, const Services &services);
    ~ContactChatFlow() override;

    // The main window became active while Contacts or Chats is current.
    void activeContactChatFlow();
    // Escape on the workspace: the host's placeholder page, no selection.
    void onPressEscape();
    // Logout: no pending subscription, no open conversation.
    void reset();

    ContactListWidgetV2 *listWidget() const { return m_listWidget; }
    // The account's quiet rules, for the panel (muting, greyed badges) and
    // the host (no announcement of what is silenced).
    void setQuietRules(QuietRules *rules);
    // The conversation host as the sections place it; null once it is gone.
    QWidget *hostWidget() const { return m_msgHistory; }
    // Opens (or switches to) the conversation, reloading its history.
    void openConversation(ZKBaseChat *chat);
    // Opens (or switches to) the conversation at that message: its history
    // is loaded around it, and it is shown and marked.
    void openConversationAt(ZKBaseChat *chat, int messageId);
    // Opens the chat's conversation with its information panel, whose way
    // back gives the keyboard to returnTo (else to the control that has it).
    void openChatInformation(ZK_Chat *chat, QWidget *returnTo = nullptr);
    // Ctrl+F with the keyboard in the open conversation: its find bar opens;
    // false when focus is elsewhere.
    bool openFindBar(QWidget *focus);
    // Opens the dialog with the contact on its security code page, whose way
    // back gives the keyboard to returnTo (else to the pane's button).
    void openSecurityCode(ZK_User *user, QWidget *returnTo = nullptr);

    // Set by a section whenever it shows the host; never cleared.
    bool chatShown = false;
    // The section activated last; null until the first activation.
    IContactChatCallback *activeCallback = nullptr;

    ContactList *store() const { return m_store; }
    MessageSearch *search() const { return m_services.search; }
    WSClient *link() const { return m_link; }
    // The services as given (null where the process-wide one is meant).
    const Services &services() const { return m_services; }
    // Ids of added contacts still to be asked for a subscription.
    const QList<int> &pendingSubscriptions() const { return m_pendingSubscriptions; }

public Q_SLOTS:
    // The server's contact and chat events.
    void onUserMovedToGroup(QJsonObject *json);
    void onContactUpdated(QJsonObject *json);
    void onContactDeleted(QJsonObject *json);
    void onChatUpdated(QJsonObject *json);
    void onUserStatusUpdated(QJsonObject *json);

    void clearChat(int chatId);
    void userSubscribeRequest(int userId);
    // Opens the dialog that names a new contact group (null) or renames one.
    void showGroupEditBox(ZK_Group *group);

Q_SIGNALS:
    void requestCall(int userId);
    void requestChatCall(int chatId);
    void widgetCreated(QWidget *value);

private:
    void setupClient();
    void setupList();
    void setupChat();
    // Message search: the walk's pages through the host, the search field's
    // "Сообщения" group (ContactChatFlowSearch.cpp).
    void setupSearch();
    // The host's share of setupClient: the conversation events.
    void connectHostEvents();
    void createHost();
    // Removes the id and asks the contact for a subscription; tells the section.
    void subscribeAddedContact(ZK_User *user, int id);
    int myId() const;
    // Names a found message's row shows.
    QString authorName(int userId) const;
    QString conversationName(const ConversationRef &conversation) const;
    MessageHitRow messageRow(const SearchHit &hit) const;

    // The host's operations the hub uses; nothing once the host is gone.
    Wnd_MsgHistory *msgHistory() const;
    void hostActivate();
    void hostEscape();
    void hostClearAll();
    void hostContactDelete(ZK_User *user);
    void hostContactDeletedMessage(QJsonObject *json);
    void hostRemoveGroupChat(ZK_Chat *chat);

    QPointer<QWidget> m_ownerWidget;
    const Services m_services;
    WSClient *m_link;
    ContactList *m_store;
    QuorvelSettings::Parameters *m_parameters;
    ZK_Crypt *m_crypt;
    QPointer<ContactListWidgetV2> m_listWidget;
    QPointer<QWidget> m_msgHistory;
    QList<int> m_pendingSubscriptions;
    QVector<QMetaObject::Connection> m_lambdaConnections;
};
