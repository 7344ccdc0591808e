#pragma once

#include "ContactList.h"
#include "ContactListModel.h"
#include "MessageHitRow.h"
#include "QuietRules.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class CLWv2ChatsProxyModel;
class ContactKeys;
class CLWv2ContactsProxyModel;
class CLWv2GroupsProxyModel;
class CLWv2ItemDelegate;
class QAbstractItemModel;
class QAbstractProxyModel;
class QButtonGroup;
class QLabel;
class SearchResultSpeech;
class QAbstractButton;
class QListView;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QToolButton;
class RowOrderHold;
class SearchList;
class SearchProxyModel;
class ZKBaseChat;
class ZKModelAbstract;
class ZKSearchLineEdit;
class ZKTextIconButton;
class ZK_Chat;
class ZK_Group;
class ZK_User;
namespace QuorvelSettings {
class Parameters;
}

// The left panel of the Contacts and Chats sections: a search line, a
// create-chat button, a Contacts/Groups toggle, a create-group button and one
// list view over one of four item models (contacts, groups, conversations,
// search results), painted by CLWv2ItemDelegate. It fills the models from the
// contact store, follows the store's change signals, opens dialogs and chats
// on clicks and reports every other action as a signal; it sends nothing to
// the server itself.
//
// Rows carry ids, never record pointers: a click resolves the id in the store
// again, so a reload that replaced a record cannot leave a stale pointer here.
class ContactListWidgetV2 : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor item_bg_selected_color READ itemBgSelectedColor WRITE setItemBgSelectedColor)
    Q_PROPERTY(QColor item_bg_hover_color READ itemBgHoverColor WRITE setItemBgHoverColor)
    Q_PROPERTY(QColor item_text1_color READ itemText1Color WRITE setItemText1Color)
    Q_PROPERTY(QColor item_text1_selected_color READ itemText1SelectedColor WRITE setItemText1SelectedColor)
    Q_PROPERTY(QColor item_text2_color READ itemText2Color WRITE setItemText2Color)
    Q_PROPERTY(QColor item_text2_selected_color READ itemText2SelectedColor WRITE setItemText2SelectedColor)
    Q_PROPERTY(QColor item_header_color READ itemHeaderColor WRITE setItemHeaderColor)
    Q_PROPERTY(QColor item_header_bg_hover_color READ itemHeaderBgHoverColor WRITE setItemHeaderBgHoverColor)

public:
    enum Mode { Contacts = 0, Groups = 1, Chats = 2, Search = 3 };
    Q_ENUM(Mode)

    enum ItemType {
        UserItem = 0,
        GroupItem = 1,
        ChatItem = 2,
        HeaderItem = 3,
        SearchItem = 4,
        MessageItem = 5
    };
    Q_ENUM(ItemType)

    enum ItemRole {
        TypeRole = Qt::UserRole + 1001,
        VisibleRole,
        ExpandedRole,
        MemberRowsRole,
        StatusRole = Qt::UserRole + 1006,
        SubtitleRole,
        OwnIdRole,
        IdRole,
        LastMessageTimeRole,
        UnreadRole,
        SectionCountRole,
        AuthTypeRole,
        FavoritesRole,
        OwnerIdRole,
        GroupIdRole,
        SectionRole,
        KeyMarkRole, // KeyMark::Mark of a contact or dialog row
        MutedRole, // bool: the conversation is muted (its badge greyed)
        MentionRole // bool: an unread message of the conversation mentions the user
    };
    Q_ENUM(ItemRole)

    // What a message row holds beside its author (the text), its snippet
    // (SubtitleRole) and its time (LastMessageTimeRole).
    enum MessageRole {
        ConversationIsChatRole = Qt::UserRole + 1100,
        ConversationIdRole,
        MessageIdRole,
        ConversationNameRole,
        MarksRole // QVariantList of QPoint(start, length) in the snippet
    };

    explicit ContactListWidgetV2(QWidget *parent = nullptr);
    ~ContactListWidgetV2() override;

    // The server parameters read for hidden logins and the search length;
    // unset, the process-wide ones.
    void setParameters(const QuorvelSettings::Parameters *parameters) { m_parameters = parameters; }
    const QuorvelSettings::Parameters *parameters() const;
    // The remembered keys whose marks (verified, changed) the rows show; the
    // rows follow them. Unset: no marks.
    void setContactKeys(ContactKeys *keys);
    // The account's quiet rules: conversation rows offer muting in their menu
    // and show it; unset, neither.
    void setQuietRules(QuietRules *rules);
    QuietRules *quietRules() const { return m_quiet; }

    Mode mode() const { return m_mode; }
    Mode previousMode() const { return m_previousMode; }
    void setMode(const Mode &mode);

    // Builds the three models from the store and connects its change signals
    // (once per store, however often it is called).
    void setData(ContactList *store);
    void initContacts(const CLDeclarations::Users &users);
    void initGroup(const QVector<ZK_Group *> &groups);
    void initChats(const CLDeclarations::Users &users, const CLDeclarations::Chats &chats);
    void updateContact(ContactList *store);
    void updateGroup(ContactList *store);
    void updateChats(ContactList *store);
    // One group chat of the store changed (its name, owner or members): its
    // row is brought up to date in place, so the list keeps its current row,
    // selection and place. A chat without a row yet rebuilds the rows.
    void updateChat(ContactList *store, ZK_Chat *chat);

    void selectItem(ZKBaseChat *chat);
    void unselect();
    void selectedIndex(const QModelIndex &index);
    void openChat(QAbstractItemModel *model, const QModelIndex &index, ContactList::TypeChat kind);
    void resetGroupsModel();

    // The first row of model with that type and the record's id; null when none.
    QStandardItem *findItem(ZKModelAbstract *record, ItemType type, QStandardItemModel *model) const;

    // Search (a server answer, a contact the user deleted).
    void setGlobalSearchResponse(const SearchList &list);
    // The "Сообщения" group of the search text (ignored when the text is no
    // longer the one searched); loadedOnly: found among the loaded messages
    // of the open conversations only.
    void setMessageHits(const QString &text, const QVector<MessageHitRow> &rows, bool loadedOnly);
    void updateLocalSearchList(ZK_User *user);

    // Parts, for the sections, the painter and tests.
    QListView *listView() const { return m_listView; }
    ZKSearchLineEdit *searchLine() const { return m_searchLine; }
    ZKTextIconButton *createChatButton() const { return m_createChatButton; }
    ZKTextIconButton *createGroupButton() const { return m_createGroupButton; }
    QWidget *toggleBar() const { return m_toggleBar; }
    QToolButton *contactsButton() const { return m_contactsButton; }
    QToolButton *groupsButton() const { return m_groupsButton; }
    QMenu *contextMenu() const { return m_menu; }
    QStandardItemModel *contactsModel() const { return m_contactsModel; }
    QStandardItemModel *groupsModel() const { return m_groupsModel; }
    QStandardItemModel *chatsModel() const { return m_chatsModel; }
    QStandardItemModel *searchModel() const { return m_searchModel; }
    CLWv2ContactsProxyModel *contactsProxy() const { return m_contactsProxy; }
    CLWv2GroupsProxyModel *groupsProxy() const { return m_groupsProxy; }
    CLWv2ChatsProxyModel *chatsProxy() const { return m_chatsProxy; }
    SearchProxyModel *searchProxy() const { return m_searchProxy; }
    // The proxy the list view shows in the current mode.
    QAbstractProxyModel *currentProxy() const;

    QColor itemBgSelectedColor() const { return m_itemBgSelectedColor; }
    void setItemBgSelectedColor(const QColor &color) { m_itemBgSelectedColor = color; }
    QColor itemBgHoverColor() const { return m_itemBgHoverColor; }
    void setItemBgHoverColor(const QColor &color) { m_itemBgHoverColor = color; }
    QColor itemText1Color() const { return m_itemText1Color; }
    void setItemText1Color(const QColor &color) { m_itemText1Color = color; }
    QColor itemText1SelectedColor() const { return m_itemText1SelectedColor; }
    void setItemText1SelectedColor(const QColor &color) { m_itemText1SelectedColor = color; }
    QColor itemText2Color() const { return m_itemText2Color; }
    void setItemText2Color(const QColor &color) { m_itemText2Color = color; }
    QColor itemText2SelectedColor() const { return m_itemText2SelectedColor; }
    void setItemText2SelectedColor(const QColor &color) { m_itemText2SelectedColor = color; }
    QColor itemHeaderColor() const { return m_itemHeaderColor; }
    void setItemHeaderColor(const QColor &color) { m_itemHeaderColor = color; }
    QColor itemHeaderBgHoverColor() const { return m_itemHeaderBgHoverColor; }
    void setItemHeaderBgHoverColor(const QColor &color) { m_itemHeaderBgHoverColor = color; }

public Q_SLOTS:
    void listViewIndexClicked(const QModelIndex &index);
    void searchLineEditChanged(const QString &text);
    void contextMenuShow(const QModelIndex &index, const QPoint &pos);

    void setNewItemNameChanged(ZKModelAbstract *record, const QString &name);
    void setChatLastTimeMsgChanged(ZKBaseChat *chat, const QDateTime &time);
    void setChatUnreadCount(ZKBaseChat *chat, int count);
    void setChatUnreadMentions(ZKBaseChat *chat, int count);
    void setUserStatus(ZK_User *user, CLDeclarations::Status status);
    void setUserAuthType(ZK_User *user, CLDeclarations::AuthType authType);
    void setNewItemData(ZKModelAbstract *record, const QVariant &value, int role);

Q_SIGNALS:
    void sgOpenChat(ZKBaseChat *chat);
    void sgAddChat();
    void sgCreateGroupEditBox(ZK_Group *group = nullptr);
    void sgAddContact(int id, bool openAfter);
    void sgGetLocalSearch(std::function<void(ContactList *)> getLocal);
    void sgGetGlobalSearch(const QString &text);
    // The search text changed (empty: the search ended): messages are searched for it.
    void sgSearchMessages(const QString &text);
    // A found message was chosen (click or Enter).
    void sgOpenMessage(bool chat, int conversationId, int messageId);
    void sgContextMenu(const QModelIndex &index, const QPoint &pos);
    void deleteContact(int id);
    void sgDeleteHistoryUser(int id);
    void sgMoveUserToGroup(int id, int groupId);
    void sgUserSubscribeRequest(int id);
    void sgReadAll(int id, const QList<int> &messages);
    void sgGroupEditBox(int groupId);
    void sgDeleteGroup(int groupId);
    void sgReadAllChat(int id, const QList<int> &messages);
    void sgEditChatRequest(int chatId);
    void sgClearChat(int chatId);
    void sgDeleteChat(int chatId);
    void sgOpenChatInfo(int chatId);
    // The contact's security code page ("Код безопасности" of a contact's menu).
    void sgOpenSecurityCode(int userId);
    void sgGetGroupList(int groupId, std::function<void(int, QString)> addGroup);
    void sgMassMailing();
    void sgOpenWndInvite();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The first row of the list a person can choose (no section title); invalid when none.
    QModelIndex firstChoosableRow() const;
    using RowIndex = QHash<qint64, QStandardItem *>;

    void initWidget();
    void onToggled(QAbstractButton *button, bool checked);
    void connectStore(ContactList *store);
    int ownId() const;
    ContactList *store() const;
    void indexRows(QStandardItemModel *model);
    // Sets the key marks of the contact rows among rows.
    void markKeys(const QList<QStandardItem *> &rows) const;
    void askToAddContact(int id);
    // The row of the index of the current proxy in its source model.
    QModelIndex sourceIndexOf(const QModelIndex &index) const;
    void addContactEntries(QMenu *menu, const QModelIndex &row);
    void addGroupEntries(QMenu *menu, const QModelIndex &row);
    void addChatEntries(QMenu *menu, const QModelIndex &row);
    // "Отключить уведомления" (for how long) or "Включить уведомления".
    void addQuietEntries(QMenu *menu, const QModelIndex &row);
    // Sets the muted and mention marks of the conversation rows among rows (all: null).
    void markQuiet(const QList<QStandardItem *> *rows = nullptr);
    // Sorts the conversations, or, while a row is being pressed, once it is released.
    void sortChats();
    // "Ничего не найдено" above the empty list once a search for the field's text is complete.
    void showEmptyResultNotice();

    ZKSearchLineEdit *m_searchLine = nullptr;
    ZKTextIconButton *m_createChatButton = nullptr;
    QWidget *m_toggleBar = nullptr;
    QToolButton *m_contactsButton = nullptr;
    QToolButton *m_groupsButton = nullptr;
    QButtonGroup *m_toggleGroup = nullptr;
    ZKTextIconButton *m_createGroupButton = nullptr;
    QListView *m_listView = nullptr;
    QLabel *m_emptyResultNotice = nullptr;
    QMenu *m_menu = nullptr;
    CLWv2ItemDelegate *m_delegate = nullptr;
    RowOrderHold *m_rowHold = nullptr;

    ContactListModel *m_contactsModel = nullptr;
    ContactListModel *m_groupsModel = nullptr;
    ContactListModel *m_chatsModel = nullptr;
    ContactListModel *m_searchModel = nullptr;
    CLWv2ContactsProxyModel *m_contactsProxy = nullptr;
    CLWv2GroupsProxyModel *m_groupsProxy = nullptr;
    CLWv2ChatsProxyModel *m_chatsProxy = nullptr;
    SearchProxyModel *m_searchProxy = nullptr;
    SearchResultSpeech *m_searchSpeech = nullptr;
    QHash<const QStandardItemModel *, RowIndex> m_rowIndex;

    Mode m_mode = Contacts;
    Mode m_previousMode = Contacts;
    bool m_searching = false;
    const QuorvelSettings::Parameters *m_parameters = nullptr;
    QPointer<ContactList> m_store;
    QPointer<ContactList> m_connectedStore;
    QPointer<ContactKeys> m_keys;
    QPointer<QuietRules> m_quiet;
    QMetaObject::Connection m_clickConnection;

    QColor m_itemBgSelectedColor;
    QColor m_itemBgHoverColor;
    QColor m_itemText1Color;
    QColor m_itemText1SelectedColor;
    QColor m_itemText2Color;
    QColor m_itemText2SelectedColor;
    QColor m_itemHeaderColor;
    QColor m_itemHeaderBgHoverColor;
};
