/*
 * Runs the list panel: four flat row models, each behind its own proxy, share one view, and the
 * mode picks the proxy on show. A rebuild makes its rows outside the model, swaps them in with one
 * reset and indexes them by type and id. Later changes from the store find single rows through
 * that index and set one role. Clicks and Enter are mapped back through the current proxy and end
 * in expanding a group, or in signals that open a conversation or message or add a contact.
 */
#include "ContactListWidgetV2.h"

#include "CLWv2ChatsProxyModel.h"
#include "CLWv2ContactsProxyModel.h"
#include "CLWv2GroupsProxyModel.h"
#include "CLWv2ItemDelegate.h"
#include "ContactKeys.h"
#include "ContactListItem.h"
#include "ContactListModel.h"
#include "ContactListRows.h"
#include "ContactListView.h"
#include "CurrentRowFocus.h"
#include "KeyMark.h"
#include "Parameters.h"
#include "QuietRules.h"
#include "RowOrderHold.h"
#include "SearchProxyModel.h"
#include "SearchResultSpeech.h"
#include "SharedDefaults.h"
#include "StyleSheetCache.h"
#include "UserPrompt.h"
#include "ZKSearchLineEdit.h"
#include "ZKTextIconButton.h"
#include "ZK_Chat.h"
#include "ZK_Group.h"
#include "ZK_User.h"
#include "contacts_ui_logging.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Type goes into the upper 32 bits and id into the lower, so a user and a chat with the same id
// get different keys. The quint32 cast keeps a negative id from spilling into the type: type 1
// with id -1 gives 0x00000001FFFFFFFF.
qint64 rowKey(int type, int id)
{
    return (qint64(type) << 32) | quint32(id);
}

} // namespace

ContactListWidgetV2::ContactListWidgetV2(QWidget *parent)
    : QWidget(parent)
{
    initWidget();
    // Has to follow initWidget, because setMode uses the proxies, the buttons and the view.
    setMode(Contacts);
}

ContactListWidgetV2::~ContactListWidgetV2()
{
    // The list view goes with the panel's children; the delegate and the menu
    // have no parent.
    m_listView->setItemDelegate(nullptr);
    delete m_delegate;
    delete m_menu;
}

void ContactListWidgetV2::initWidget()
{
    // Models and proxies come before the widgets, because the row hold, the view and the notice's
    // connections need them.
    m_contactsProxy = new CLWv2ContactsProxyModel(this);
    m_contactsModel = new ContactListModel(this);
    m_contactsProxy->setSourceModel(m_contactsModel);
    m_chatsProxy = new CLWv2ChatsProxyModel(this);
    m_contactsProxy->sort(0, Qt::AscendingOrder);
    m_chatsModel = new ContactListModel(this);
    m_chatsProxy->setSourceModel(m_chatsModel);
    m_groupsProxy = new CLWv2GroupsProxyModel(this);
    m_groupsModel = new ContactListModel(this);
    m_groupsProxy->setSourceModel(m_groupsModel);
    m_searchModel = new ContactListModel(this);
    m_searchProxy = new SearchProxyModel(this);
    // The proxy does not sort and filter again on its own when its source changes; a new pass has
    // to be asked for.
    m_searchProxy->setDynamicSortFilter(false);
    m_searchProxy->setSourceModel(m_searchModel);
    // Each call goes through parameters() again, so a settings object put in place later is
    // followed without touching the models.
    for (ContactListModel *model : {m_contactsModel, m_chatsModel, m_groupsModel, m_searchModel})
        model->setLoginsHidden([this] { return parameters()->getHiddenLogin(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0);

    m_searchLine = new ZKSearchLineEdit(this);
    m_searchLine->setObjectName(QStringLiteral("search_line_edit"));
    m_searchLine->setAccessibleName(tr("Поиск"));
    // Down goes from the search line to the list.
    m_searchLine->installEventFilter(this);
    connect(m_searchLine, &QLineEdit::textChanged, this, &ContactListWidgetV2::searchLineEditChanged);
    layout->addWidget(m_searchLine);

    const QString addGroupIcon = SharedDefaults::picturePath(QStringLiteral("contact-list/add_group.svg"));
    m_createChatButton = new ZKTextIconButton(tr("Cоздать групповой чат"), addGroupIcon, this);
    m_createChatButton->setAccessibleName(tr("Создать групповой чат"));
    connect(m_createChatButton, &ZKTextIconButton::clicked, this, &ContactListWidgetV2::sgAddChat);
    layout->addWidget(m_createChatButton);

    m_toggleBar = new QWidget(this);
    auto *toggleLayout = new QHBoxLayout(m_toggleBar);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    toggleLayout->setSpacing(0);
    m_contactsButton = new QToolButton(m_toggleBar);
    m_contactsButton->setObjectName(QStringLiteral("contacts_btn"));
    m_contactsButton->setCheckable(true);
    m_contactsButton->setText(tr("Contacts"));
    toggleLayout->addWidget(m_contactsButton, 0, Qt::AlignRight);
    m_groupsButton = new QToolButton(m_toggleBar);
    m_groupsButton->setObjectName(QStringLiteral("groups_btn"));
    m_groupsButton->setCheckable(true);
    m_groupsButton->setText(tr("Groups"));
    toggleLayout->addWidget(m_groupsButton, 0, Qt::AlignLeft);
    m_toggleGroup = new QButtonGroup(this);
    m_toggleGroup->setExclusive(true);
    m_toggleGroup->addButton(m_contactsButton);
    m_toggleGroup->addButton(m_groupsButton);
    connect(m_toggleGroup, qOverload<QAbstractButton *, bool>(&QButtonGroup::buttonToggled), this,
            &ContactListWidgetV2::onToggled);
    layout->addWidget(m_toggleBar);

    m_createGroupButton = new ZKTextIconButton(tr("Создать группу"), addGroupIcon, this);
    m_createGroupButton->setAccessibleName(tr("Создать группу"));
    connect(m_createGroupButton, &ZKTextIconButton::clicked, this,
            [this] { emit sgCreateGroupEditBox(nullptr); });
    layout->addWidget(m_createGroupButton);

    m_emptyResultNotice = new QLabel(tr("Ничего не найдено"), this);
    m_emptyResultNotice->setObjectName(QStringLiteral("empty_result_notice"));
    m_emptyResultNotice->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_emptyResultNotice->setWordWrap(true);
    // On the list's own ground: it reads as the list's first line.
    m_emptyResultNotice->setBackgroundRole(QPalette::Base);
    m_emptyResultNotice->setAutoFillBackground(true);
    m_emptyResultNotice->hide();
    auto *listColumn = new QVBoxLayout;
    listColumn->setSpacing(0);
    listColumn->addWidget(m_emptyResultNotice);
    const auto noticeAgain = [this] { showEmptyResultNotice(); };
    // The notice depends on the number of rows the proxy lets through, so it is judged again
    // whenever that number can change.
    connect(m_searchProxy, &QAbstractItemModel::rowsInserted, this, noticeAgain);
    connect(m_searchProxy, &QAbstractItemModel::rowsRemoved, this, noticeAgain);
    connect(m_searchProxy, &QAbstractItemModel::modelReset, this, noticeAgain);

    m_listView = new ContactListView(this);
    CurrentRowFocus::watch(m_listView);
    // The row being pressed stays under the pointer until the click is done.
    m_rowHold = new RowOrderHold(m_listView, m_chatsProxy);
    // A sort put off during a press is made up for when the hold ends.
    connect(m_rowHold, &RowOrderHold::released, this, &ContactListWidgetV2::sortChats);
    m_listView->setAttribute(Qt::WA_MouseTracking);
    m_listView->setFrameShape(QFrame::NoFrame);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Context-menu requests reach the viewport, not the view.
    m_listView->installEventFilter(this);
    m_listView->viewport()->installEventFilter(this);
    listColumn->addWidget(m_listView, 1);
    layout->addLayout(listColumn, 1);

    m_menu = new QMenu;
    m_menu->setStyleSheet(StyleSheetCache::get(QStringLiteral("contactlist.qss")));
    connect(this, &ContactListWidgetV2::sgContextMenu, this, &ContactListWidgetV2::contextMenuShow);

    m_delegate = new CLWv2ItemDelegate(this);
    m_listView->setItemDelegate(m_delegate);
    m_listView->verticalScrollBar()->setStyleSheet(StyleSheetCache::get(QStringLiteral("scrollbars.qss")));
    setStyleSheet(StyleSheetCache::get(QStringLiteral("contactlistv2.qss")));
    // Applies the style sheet now instead of at the first show, so that what it sets can already
    // be read before the panel is painted.
    ensurePolished();
    m_searchLine->ensurePolished();
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void ContactListWidgetV2::onToggled(QAbstractButton *button, bool checked)
{
    // One click in the exclusive group toggles two buttons, the old one off and the new one on, so
    // this slot runs twice. Only the checked button changes the mode.
    if (checked) {
        if (button == m_contactsButton)
            setMode(Contacts);
        else if (button == m_groupsButton)
            setMode(Groups);
    }
    m_searchLine->setFocus(Qt::OtherFocusReason);
}

QAbstractProxyModel *ContactListWidgetV2::currentProxy() const
{
    switch (m_mode) {
    case Contacts:
        return m_contactsProxy;
    case Groups:
        return m_groupsProxy;
    case Chats:
        return m_chatsProxy;
    case Search:
        return m_searchProxy;
    }
    return m_contactsProxy;
}

void ContactListWidgetV2::setMode(const Mode &requested)
{
    // A copy: callers pass m_mode or m_previousMode, which change below.
    const Mode mode = requested;
    if (mode != Search && !m_searchLine->text().isEmpty())
        m_searchLine->clear(); // ends the search, back in the previous mode first
    // Setting the current mode again keeps the previous one, so a rebuild
    // during a search still returns to the mode the search started from.
    if (mode != m_mode)
        m_previousMode = m_mode;
    m_mode = mode;

    const auto checkButton = [this](QToolButton *button) {
        // setChecked would otherwise reach onToggled through the group, which would enter setMode
        // a second time and move the focus to the search line.
        const QSignalBlocker groupBlocker(m_toggleGroup);
        const QSignalBlocker contactsBlocker(m_contactsButton);
        const QSignalBlocker groupsBlocker(m_groupsButton);
        button->setChecked(true);
    };
    m_createChatButton->setVisible(mode == Chats);
    m_createGroupButton->setVisible(mode == Groups);
    m_toggleBar->setVisible(mode == Contacts || mode == Groups);
    if (mode == Contacts)
        checkButton(m_contactsButton);
    else if (mode == Groups)
        checkButton(m_groupsButton);
    // Each entry into this mode collapses all groups, so an expansion survives neither a change of
    // mode nor a rebuild while the groups are on show.
    if (mode == Groups)
        resetGroupsModel();

    QAbstractProxyModel *proxy = currentProxy();
    // The list is named by what it shows.
    static const char *const kListNames[]
        = {QT_TR_NOOP("Контакты"), QT_TR_NOOP("Группы"), QT_TR_NOOP("Чаты"), QT_TR_NOOP("Результаты поиска")};
    // The mode's value is the index, so the names have to stay in the order of the Mode
    // enumerators.
    m_listView->setAccessibleName(tr(kListNames[mode]));
    showEmptyResultNotice();
    // setModel creates a new selection model and leaves the old one to the caller, so it is
    // deleted once the view has let go of it. When the proxy is already on show this is skipped,
    // which keeps the selection and the current row.
    if (m_listView->model() != proxy) {
        QItemSelectionModel *old = m_listView->selectionModel();
        m_listView->setModel(proxy);
        delete old;
    }
    if (mode == Contacts)
        m_contactsProxy->sort(0, Qt::AscendingOrder);
    else if (mode == Chats)
        m_chatsProxy->sort(0, Qt::AscendingOrder);

    // Dropping the stored connection first leaves exactly one; a second would handle each click
    // twice, and a group would expand and collapse at once.
    disconnect(m_clickConnection);
    m_clickConnection
        = connect(m_listView, &QListView::clicked, this, &ContactListWidgetV2::listViewIndexClicked);
}

const QuorvelSettings::Parameters *ContactListWidgetV2::parameters() const
{
    // A parameters object set on the panel wins over the shared instance.
    return m_parameters ? m_parameters : QuorvelSettings::Parameters::getInstance();
}

ContactList *ContactListWidgetV2::store() const
{
    // Until a store has been handed over the shared instance answers, so ownId() and record
    // lookups work before the first setData.
    return m_store ? m_store.data() : ContactList::getInstance();
}

int ContactListWidgetV2::ownId() const
{
    return store()->myId();
}

void ContactListWidgetV2::connectStore(ContactList *store)
{
    // Connecting the same store again would run each slot twice per change, so a repeated setData
    // stops here.
    if (m_connectedStore == store)
        return;
    if (m_connectedStore)
        disconnect(m_connectedStore, nullptr, this, nullptr);
    m_connectedStore = store;
    connect(store, &ContactList::sgItemNameChanged, this, &ContactListWidgetV2::setNewItemNameChanged);
    connect(store, &ContactList::sgChatLastTimeMsgChanged, this,
            &ContactListWidgetV2::setChatLastTimeMsgChanged);
    connect(store, &ContactList::sgChatUnreadCountChanged, this, &ContactListWidgetV2::setChatUnreadCount);
    connect(store, &ContactList::sgChatUnreadMentionsChanged, this,
            &ContactListWidgetV2::setChatUnreadMentions);
    connect(store, &ContactList::sgUserStatusChanged, this, &ContactListWidgetV2::setUserStatus);
    connect(store, &ContactList::sgUserAuthTypeChanged, this, &ContactListWidgetV2::setUserAuthType);
}

void ContactListWidgetV2::setContactKeys(ContactKeys *keys)
{
    if (m_keys == keys)
        return;
    if (m_keys)
        disconnect(m_keys, nullptr, this, nullptr);
    m_keys = keys;
    if (!keys)
        return;
    // Rows already in the models get their mark when the source next names their user or when they
    // are rebuilt, through markKeys.
    connect(keys, &ContactKeys::contactChanged, this, [this](int userId) {
        const int mark = KeyMark::of(m_keys, userId);
        // A contact has one row in each model (in the groups model, in its one group).
        for (QStandardItemModel *model : {m_contactsModel, m_chatsModel, m_groupsModel}) {
            // A model without an index is skipped, not scanned. The conversations model is in that
            // state while the own record is missing, and then it has no rows.
            const auto indexed = m_rowIndex.constFind(model);
            if (indexed == m_rowIndex.constEnd())
                continue;
            if (QStandardItem *item = indexed->value(rowKey(UserItem, userId)))
                item->setData(mark, KeyMarkRole);
        }
    });
}

void ContactListWidgetV2::setQuietRules(QuietRules *rules)
{
    if (m_quiet == rules)
        return;
    if (m_quiet)
        disconnect(m_quiet, nullptr, this, nullptr);
    m_quiet = rules;
    if (rules)
        connect(rules, &QuietRules::changed, this, [this] { markQuiet(); });
    // Runs for null rules too: every row then counts as not muted, which clears what the old rules
    // had set.
    markQuiet();
}

void ContactListWidgetV2::markQuiet(const QList<QStandardItem *> *rows)
{
    // Lives for the whole call because rows may be pointed at it. Callers pass rows that are not
    // in a model yet, or null for the whole conversations model.
    QList<QStandardItem *> all;
    if (!rows) {
        for (int row = 0; row < m_chatsModel->rowCount(); ++row)
            all.append(m_chatsModel->item(row));
        rows = &all;
    }
    for (QStandardItem *item : *rows) {
        const int type = item->data(TypeRole).toInt();
        if (type != UserItem && type != ChatItem)
            continue;
        // The row's type chooses the lookup kind, because an id alone does not say whether it
        // belongs to a user or a chat.
        const ZKBaseChat *record = m_quiet
            ? store()->baseChatById(item->data(IdRole).toInt(),
                                    type == ChatItem ? ContactList::GroupChat : ContactList::Dialog)
            : nullptr;
        const bool muted = m_quiet && m_quiet->isMuted(record);
        // An unset role reads as false, so a new row that is not muted is left alone, and a change
        // of rules announces only the rows whose state flips.
        if (item->data(MutedRole).toBool() != muted)
            item->setData(muted, MutedRole);
    }
}

void ContactListWidgetV2::markKeys(const QList<QStandardItem *> &rows) const
{
    // Meant for rows still outside a model, so the marks arrive with the reset and not as one
    // change per row. The favourites row stands for the own user and gets no mark; groups and
    // chats are no contacts.
    if (!m_keys)
        return;
    for (QStandardItem *item : rows) {
        if (item->data(TypeRole).toInt() == UserItem && !item->data(FavoritesRole).toBool())
            item->setData(int(KeyMark::of(m_keys, item->data(IdRole).toInt())), KeyMarkRole);
    }
}

void ContactListWidgetV2::setData(ContactList *store)
{
    qCInfo(lcContactListWidget) << Q_FUNC_INFO;
    if (!store)
        return;
    // Set before the rows are built, because ownId() and markQuiet go through store(). The signals
    // are connected last, when the models and indexes their slots work on are filled.
    m_store = store;
    initContacts(store->contacts());
    initGroup(store->groups().toVector());
    initChats(store->contacts(), store->chats());
    connectStore(store);
}

void ContactListWidgetV2::indexRows(QStandardItemModel *model)
{
    // The index holds bare item pointers, which are good only until the model drops those rows.
    // Each init method therefore builds it again, or removes it, when it replaces the rows.
    RowIndex &index = m_rowIndex[model];
    index.clear();
    index.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *item = model->item(row);
        const qint64 key = rowKey(item->data(TypeRole).toInt(), item->data(IdRole).toInt());
        // The first row wins if a key occurs twice, which is also what the scan in findItem would
        // return.
        if (!index.contains(key))
            index.insert(key, item);
    }
}

void ContactListWidgetV2::initContacts(const CLDeclarations::Users &users)
{
    const int own = ownId();
    QList<QStandardItem *> rows;
    rows.reserve(users.size());
    // The own user is left out here and among group members; in the conversations dialogRow turns
    // that record into the favourites row.
    for (const ZK_User *user : users)
        if (user->id() != own)
            rows.append(ContactListRows::contactRow(user, own, true));
    markKeys(rows);
    m_contactsModel->replaceRows(rows);
    indexRows(m_contactsModel);
    m_contactsProxy->sort(0, Qt::AscendingOrder);
}

void ContactListWidgetV2::initGroup(const QVector<ZK_Group *> &groups)
{
    const int own = ownId();
    QList<QStandardItem *> rows;
    for (const ZK_Group *group : groups) {
        QStandardItem *groupItem = ContactListRows::groupRow(group, own);
        rows.append(groupItem);
        // Groups and members form one flat list, and each group keeps the row numbers of its
        // members. A group with two members followed by one with a single member fills rows 0 to
        // 4: the first group holds [1, 2], the second, at row 3, holds [4]. These are source rows,
        // so inserting, removing or moving a row in the groups model would make them point at the
        // wrong members.
        QList<int> memberRows;
        for (const ZK_User *member : group->members()) {
            if (member->id() == own)
                continue;
            rows.append(ContactListRows::contactRow(member, own, false));
            // The row just appended is the last one, so its number in the model is size - 1.
            // Skipped members use up no number.
            memberRows.append(rows.size() - 1);
        }
        groupItem->setData(QVariant::fromValue(memberRows), MemberRowsRole);
    }
    markKeys(rows);
    m_groupsModel->replaceRows(rows);
    indexRows(m_groupsModel);
}

void ContactListWidgetV2::initChats(const CLDeclarations::Users &users, const CLDeclarations::Chats &chats)
{
    qCInfo(lcContactListWidget) << Q_FUNC_INFO;
    // The early return below empties the model without indexing it again; with the old index still
    // there, findItem would hand out deleted items.
    m_rowIndex.remove(m_chatsModel);
    if (!store()->ownRecord()) {
        m_chatsModel->replaceRows({});
        return;
    }
    // New rows drop the selection: the open conversation's row is selected
    // again once they are in.
    qint64 selectedKey = -1;
    // Only while the view shows the conversations does its selection concern these rows. It is
    // remembered by type and id, because the items themselves are about to be deleted.
    if (m_listView->model() == m_chatsProxy) {
        const QModelIndexList selected = m_listView->selectionModel()->selectedIndexes();
        if (!selected.isEmpty())
            selectedKey
                = rowKey(selected.first().data(TypeRole).toInt(), selected.first().data(IdRole).toInt());
    }
    const int own = ownId();
    const bool hiddenLogins = parameters()->getHiddenLogin();
    const QString favorites = tr("Favorites");
    QList<QStandardItem *> rows;
    rows.reserve(users.size() + chats.size());
    for (const ZK_User *user : users)
        rows.append(ContactListRows::dialogRow(user, own, favorites));
    for (const ZK_Chat *chat : chats)
        rows.append(ContactListRows::chatRow(chat, own, hiddenLogins));
    markKeys(rows);
    markQuiet(&rows);
    m_chatsModel->replaceRows(rows);
    indexRows(m_chatsModel);
    m_chatsProxy->sort(0, Qt::AscendingOrder);
    // Without an earlier selection, or when that conversation is gone, the lookup gives null and
    // nothing is selected.
    if (QStandardItem *item = m_rowIndex.value(m_chatsModel).value(selectedKey))
        m_listView->selectionModel()->select(m_chatsProxy->mapFromSource(item->index()),
                                             QItemSelectionModel::SelectCurrent);
}

void ContactListWidgetV2::updateContact(ContactList *store)
{
    qCInfo(lcContactListWidget) << Q_FUNC_INFO;
    if (!store)
        return;
    m_store = store;
    initContacts(store->contacts());
    initGroup(store->groups().toVector());
    initChats(store->contacts(), store->chats());
    // Passing the current mode brings the view up to date without changing m_previousMode.
    setMode(m_mode);
}

void ContactListWidgetV2::updateGroup(ContactList *store)
{
    qCInfo(lcContactListWidget) << Q_FUNC_INFO;
    if (!store)
        return;
    m_store = store;
    initGroup(store->groups().toVector());
    // In another mode nothing more is needed, because switching to the groups later does the same
    // work.
    if (m_mode == Groups)
        setMode(Groups);
}

void ContactListWidgetV2::updateChats(ContactList *store)
{
    qCInfo(lcContactListWidget) << Q_FUNC_INFO;
    if (!store)
        return;
    m_store = store;
    initChats(store->contacts(), store->chats());
    if (m_mode == Chats)
        setMode(Chats);
}

void ContactListWidgetV2::updateChat(ContactList *store, ZK_Chat *chat)
{
    // Updating in place needs a chat of the current store that already has a row. A different
    // store, a null chat or an unknown one leads to a full rebuild, and a null store changes
    // nothing.
    QStandardItem *item = store && store == m_store ? findItem(chat, ChatItem, m_chatsModel) : nullptr;
    if (!item) {
        updateChats(store);
        return;
    }
    // The row a rebuild would make, its values taken over one role at a time:
    // a role whose value did not change is not announced.
    const std::unique_ptr<QStandardItem> fresh(
        ContactListRows::chatRow(chat, ownId(), parameters()->getHiddenLogin()));
    // Only slots that are set are listed, so roles that chatRow leaves alone, such as MentionRole
    // and MutedRole, keep their values in the shown row.
    const QMap<int, QVariant> values = fresh->type() == ContactListItem::Type
        ? static_cast<const ContactListItem *>(fresh.get())->slotValues()
        : QMap<int, QVariant>();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        item->setData(it.value(), it.key());
    // The last message time may be among the changed values, so the order is checked again.
    sortChats();
}

QStandardItem *ContactListWidgetV2::findItem(ZKModelAbstract *record, ItemType type,
                                             QStandardItemModel *model) const
{
    if (!record || !model)
        return nullptr;
    // For an indexed model one lookup decides, and a miss is final. The scan below serves models
    // that have no index.
    const auto indexed = m_rowIndex.constFind(model);
    if (indexed != m_rowIndex.constEnd())
        return indexed->value(rowKey(type, record->id()));
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem *item = model->item(row);
        if (item->data(TypeRole).toInt() == type && item->data(IdRole).toInt() == record->id())
            return item;
    }
    return nullptr;
}

void ContactListWidgetV2::setNewItemNameChanged(ZKModelAbstract *record, const QString &name)
{
    const auto *user = qobject_cast<ZK_User *>(record);
    // A new name of the own user is not passed on, because it would replace the title of the
    // favourites row. Records that are not users are ignored here.
    if (user && user->id() != ownId())
        setNewItemData(record, name, Qt::DisplayRole);
}

void ContactListWidgetV2::setChatLastTimeMsgChanged(ZKBaseChat *chat, const QDateTime &time)
{
    setNewItemData(chat, time, LastMessageTimeRole);
}

void ContactListWidgetV2::setChatUnreadCount(ZKBaseChat *chat, int count)
{
    setNewItemData(chat, count, UnreadRole);
}

void ContactListWidgetV2::setChatUnreadMentions(ZKBaseChat *chat, int count)
{
    // The row stores only whether there are mentions: 1 and 3 both become true, 0 becomes false.
    setNewItemData(chat, count > 0, MentionRole);
}

void ContactListWidgetV2::setUserStatus(ZK_User *user, CLDeclarations::Status status)
{
    setNewItemData(user, int(status), StatusRole);
}

void ContactListWidgetV2::setUserAuthType(ZK_User *user, CLDeclarations::AuthType authType)
{
    setNewItemData(user, int(authType), AuthTypeRole);
}

void ContactListWidgetV2::setNewItemData(ZKModelAbstract *record, const QVariant &value, int role)
{
    qCInfo(lcContactListWidget) << Q_FUNC_INFO << role << value;
    const bool isTime = role == LastMessageTimeRole;
    // A user can have a row in the contacts, the conversations and the groups, and each one found
    // takes the value. Chats and groups have a row in one model only, and a missing row is simply
    // skipped.
    if (qobject_cast<ZK_User *>(record)) {
        if (QStandardItem *item = findItem(record, UserItem, m_contactsModel)) {
            item->setData(value, role);
            // A new name can change the contact's place in the list.
            if (role == Qt::DisplayRole)
                m_contactsProxy->sort(0, Qt::AscendingOrder);
        }
        if (QStandardItem *item = findItem(record, UserItem, m_chatsModel)) {
            if (isTime) {
                // The epoch stands for "no message yet"; storing it would replace a known time and
                // cost the row its place.
                if (value.toDateTime() == CLWv2ChatsProxyModel::epoch())
                    return;
                item->setData(value, role);
                sortChats();
            } else {
                item->setData(value, role);
            }
        }
        if (QStandardItem *item = findItem(record, UserItem, m_groupsModel))
            item->setData(value, role);
    } else if (qobject_cast<ZK_Chat *>(record)) {
        QStandardItem *item = findItem(record, ChatItem, m_chatsModel);
        if (!item)
            return;
        if (isTime) {
            // The same rule as for dialogs: a chat keeps the time it has when the epoch comes in.
            if (value.toDateTime() == CLWv2ChatsProxyModel::epoch())
                return;
            item->setData(value, role);
            sortChats();
        } else {
            item->setData(value, role);
        }
    } else if (qobject_cast<ZK_Group *>(record)) {
        if (QStandardItem *item = findItem(record, GroupItem, m_groupsModel))
            item->setData(value, role);
    }
}

void ContactListWidgetV2::sortChats()
{
    // When the hold accepts the request the sort is skipped, and its released signal leads back
    // here later.
    if (!m_rowHold->deferSort())
        m_chatsProxy->sort(0, Qt::AscendingOrder);
}

void ContactListWidgetV2::resetGroupsModel()
{
    for (int row = 0; row < m_groupsModel->rowCount(); ++row) {
        QStandardItem *item = m_groupsModel->item(row);
        // Each row of this model is either a group or a member, so this leaves groups collapsed
        // and members hidden, with the two roles in step. Group rows keep their own VisibleRole,
        // which stays true. Values that do not change are not announced.
        if (item->data(TypeRole).toInt() == GroupItem)
            item->setData(false, ExpandedRole);
        else
            item->setData(false, VisibleRole);
    }
}

void ContactListWidgetV2::selectItem(ZKBaseChat *chat)
{
    // In the other modes the view shows another proxy, and an index of the conversations proxy
    // would not fit its selection model.
    if (!chat || m_mode != Chats)
        return;
    QStandardItem *item = nullptr;
    if (qobject_cast<ZK_User *>(chat))
        item = findItem(chat, UserItem, m_chatsModel);
    else if (qobject_cast<ZK_Chat *>(chat))
        item = findItem(chat, ChatItem, m_chatsModel);
    if (!item)
        return;
    const QModelIndex index = m_chatsProxy->mapFromSource(item->index());
    // Selecting sends no clicked signal, so a conversation can be highlighted without being opened
    // again.
    m_listView->selectionModel()->select(index, QItemSelectionModel::SelectCurrent);
}

void ContactListWidgetV2::unselect()
{
    m_listView->clearSelection();
}

void ContactListWidgetV2::listViewIndexClicked(const QModelIndex &index)
{
    selectedIndex(index);
}

QModelIndex ContactListWidgetV2::sourceIndexOf(const QModelIndex &index) const
{
    // A proxy can map only its own indexes. One taken before a change of mode gives an invalid
    // index here, which openChat ignores.
    if (index.model() != currentProxy())
        return {};
    return currentProxy()->mapToSource(index);
}

void ContactListWidgetV2::selectedIndex(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Clicks, Enter and right clicks all end up here. The index is mapped to the source model
    // first, because openChat and itemFromIndex work on source rows; section titles match no
    // branch and do nothing.
    switch (m_mode) {
    case Contacts: {
        const QModelIndex source = sourceIndexOf(index);
        if (source.data(TypeRole).toInt() == UserItem)
            openChat(m_contactsModel, source, ContactList::Dialog);
        break;
    }
    case Groups: {
        const QModelIndex source = sourceIndexOf(index);
        const int type = source.data(TypeRole).toInt();
        if (type == UserItem) {
            openChat(m_groupsModel, source, ContactList::Dialog);
        } else if (type == GroupItem) {
            // The new state is the reverse of the stored one. For a collapsed group with members
            // [1, 2], ExpandedRole becomes true and then VisibleRole becomes true on source rows 1
            // and 2, which lets the proxy show them.
            const bool expanded = !source.data(ExpandedRole).toBool();
            QStandardItem *group = m_groupsModel->itemFromIndex(source);
            const QList<int> members = group->data(MemberRowsRole).value<QList<int>>();
            group->setData(expanded, ExpandedRole);
            for (const int row : members)
                if (QStandardItem *member = m_groupsModel->item(row))
                    member->setData(expanded, VisibleRole);
        }
        break;
    }
    case Chats: {
        const QModelIndex source = sourceIndexOf(index);
        const int type = source.data(TypeRole).toInt();
        if (type == ChatItem)
            openChat(m_chatsModel, source, ContactList::GroupChat);
        else if (type == UserItem)
            openChat(m_chatsModel, source, ContactList::Dialog);
        break;
    }
    case Search: {
        const QModelIndex source = sourceIndexOf(index);
        const int type = source.data(TypeRole).toInt();
        // The order of the tests matters. A user with a defined authorisation type opens a dialog
        // in the second branch, so the third gets only users whose type is Undefined, along with
        // server hits, and offers to add them.
        if (type == ChatItem)
            openChat(m_searchModel, source, ContactList::GroupChat);
        else if (type == UserItem && source.data(AuthTypeRole).toInt() != CLDeclarations::Undefined)
            openChat(m_searchModel, source, ContactList::Dialog);
        else if (type == UserItem || type == SearchItem)
            askToAddContact(source.data(IdRole).toInt());
        else if (type == MessageItem)
            emit sgOpenMessage(source.data(ConversationIsChatRole).toBool(),
                               source.data(ConversationIdRole).toInt(), source.data(MessageIdRole).toInt());
        break;
    }
    }
}

void ContactListWidgetV2::askToAddContact(int id)
{
    // A refusal leaves the search and its results as they are.
    if (!UserPrompt::ask(this, tr("Подтверждение действия"),
                         tr("Добавить пользователя в список контактов и отправить запрос на авторизацию?")))
        return;
    emit sgAddContact(id, true);
    // Clearing the text ends the search, so it comes after the signal. The id was passed by value
    // and does not depend on the result row.
    m_searchLine->clear();
}

void ContactListWidgetV2::openChat(QAbstractItemModel *model, const QModelIndex &index,
                                   ContactList::TypeChat kind)
{
    if (!model || !index.isValid())
        return;
    const int id = model->data(index, IdRole).toInt();
    // The row keeps only an id, so the record is looked up at each opening; if the store returns
    // none, no signal is sent.
    if (ZKBaseChat *record = store()->baseChatById(id, kind))
        emit sgOpenChat(record);
}

void ContactListWidgetV2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_searchLine->setFocus(Qt::OtherFocusReason);
}

QModelIndex ContactListWidgetV2::firstChoosableRow() const
{
    const QAbstractItemModel *model = m_listView->model();
    // Goes through the rows in the order the view shows them. With a title in row 0 and a result
    // in row 1 it returns row 1; an empty list, or one with titles only, gives an invalid index.
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(TypeRole).toInt() != HeaderItem && (index.flags() & Qt::ItemIsSelectable))
            return index;
    }
    return QModelIndex();
}

bool ContactListWidgetV2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keys on the numeric keypad carry KeypadModifier, so it is masked out. With Shift, Ctrl
        // or Alt held, the key keeps its usual handling.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // Enter opens the current row, as a click does.
        if (watched == m_listView && plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && m_listView->currentIndex().isValid()) {
            listViewIndexClicked(m_listView->currentIndex());
            // Consumes the key, so the view does not act on it as well.
            return true;
        }
        // With an empty list the key stays with the search line. If a row is already current it is
        // kept, so Down returns to where the keyboard was.
        if (watched == m_searchLine && plain && key->key() == Qt::Key_Down && m_listView->model()
            && m_listView->model()->rowCount() > 0) {
            // The first row that can be chosen: search results open with a section title.
            if (!m_listView->currentIndex().isValid())
                m_listView->setCurrentIndex(firstChoosableRow());
            m_listView->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Enter in the search field opens the first result, as its click does.
        if (watched == m_searchLine && plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !m_searchLine->text().trimmed().isEmpty()) {
            const QModelIndex first = firstChoosableRow();
            if (first.isValid()) {
                // The row is made current first, so that the keyboard position matches what is
                // opened.
                m_listView->setCurrentIndex(first);
                listViewIndexClicked(first);
            }
            // Consumed even when there is no row to choose, so Enter then does nothing more.
            return true;
        }
    }
    if ((watched == m_listView || watched == m_listView->viewport())
        && event->type() == QEvent::ContextMenu) {
        const QModelIndex current = m_listView->currentIndex();
        // No row under the request (none pressed yet, or the mode changed): no menu.
        if (current.isValid()) {
            // A right click also opens the row it pressed, as a click does. The
            // menu key asks for the menu of the row that has the keyboard: it
            // opens nothing, and the keyboard stays on the row.
            if (static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
                selectedIndex(current);
            // The click may have ended the search (a confirmed add); the row is gone then.
            const QModelIndex after = m_listView->currentIndex();
            if (after.isValid())
                emit sgContextMenu(after, static_cast<QContextMenuEvent *>(event)->globalPos());
        }
        // Consumed with or without a menu; a request passed on from the viewport could reach the
        // view and be handled here again.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ContactListWidgetV2::showEmptyResultNotice()
{
    // Without a speech object, or while saidFor is false for the present text, the notice stays
    // hidden. An empty list alone is therefore not enough to show it, and outside the search mode
    // it is hidden in any case.
    const bool complete = m_searchSpeech && m_searchSpeech->saidFor(m_searchLine->text());
    m_emptyResultNotice->setVisible(m_mode == Search && complete && m_searchProxy->rowCount() == 0);
}

#include "moc_ContactListWidgetV2.cpp"
