/*
 * Owns the contact, group and chat records, keeps them findable by id and relays their change
 * signals to its own listeners. A server list goes through loadContactList(), which reuses known
 * records so that pointers to them stay good, then retires the rest. Every list has an id index
 * that must change with it. Chats ask for members who are not contacts; such users arrive through
 * addContactForChat() and live in a list of their own. Views come from rootOf(), which caches an
 * organizer per user and type.
 */
#include "ContactList.h"

#include "Json.h"
#include "ZKBaseChat.h"
#include "ZK_ByAlphabet.h"
#include "ZK_ByAlphabetUsers.h"
#include "ZK_ByGroups.h"
#include "ZK_ByGroups_LastMessage.h"
#include "ZK_Chat.h"
#include "ZK_Chats.h"
#include "ZK_Group.h"
#include "ZK_User.h"
#include "contacts_logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSet>

#include <limits>
#include <vector>

namespace Json = QuorvelCommon::Json;

namespace {

// Records of one kind from before a reload, handed out by id in list order
// (so two records with one id keep their order); each record once.
template<class Record> class RecordPool
{
public:
    explicit RecordPool(const QList<Record *> &records, const QSet<Record *> &exclude = {})
    {
        QSet<Record *> seen;
        seen.reserve(records.size());
        for (Record *record : records)
            if (!exclude.contains(record) && !seen.contains(record)) {
                seen.insert(record);
                m_records.push_back(record);
            }
        // Records with the same id form a chain through m_next, and m_head names the first index
        // of each chain. Filling runs from the back so that the chain goes forward: ids 7, 9, 7
        // give m_head[7] = 0, m_next[0] = 2 and m_next[2] = -1, so take(7) returns record 0, then
        // record 2, then null.
        m_next.assign(m_records.size(), -1);
        m_head.reserve(int(m_records.size()));
        for (int i = int(m_records.size()) - 1; i >= 0; --i) {
            const int id = m_records[size_t(i)]->id();
            m_next[size_t(i)] = m_head.value(id, -1);
            m_head.insert(id, i);
        }
    }

    // Empties the record's slot so that remaining() leaves it out. The ids are those read at
    // construction, so updating a taken record does not disturb the pool.
    Record *take(int id)
    {
        const auto head = m_head.find(id);
        if (head == m_head.end())
            return nullptr;
        const int index = *head;
        if (m_next[size_t(index)] < 0)
            m_head.erase(head);
        else
            *head = m_next[size_t(index)];
        Record *record = m_records[size_t(index)];
        m_records[size_t(index)] = nullptr;
        return record;
    }

    QList<Record *> remaining() const
    {
        QList<Record *> left;
        for (Record *record : m_records)
            if (record)
                left.append(record);
        return left;
    }

private:
    std::vector<Record *> m_records;
    std::vector<int> m_next;
    QHash<int, int> m_head;
};

// The earliest record of each id.
template<class Record> QHash<int, Record *> indexById(const QList<Record *> &records)
{
    QHash<int, Record *> index;
    index.reserve(records.size());
    for (Record *record : records)
        if (!index.contains(record->id()))
            index.insert(record->id(), record);
    return index;
}

template<class Record> void indexIfFirst(QHash<int, Record *> &index, Record *record)
{
    if (!index.contains(record->id()))
        index.insert(record->id(), record);
}

// After a record left the list: the index entry of its id names the next
// record with that id, if any.
template<class Record> void reindexId(QHash<int, Record *> &index, const QList<Record *> &records, int id)
{
    // The caller must have taken the record out of the list already, or the scan would find it
    // again.
    index.remove(id);
    for (Record *record : records)
        if (record->id() == id) {
            index.insert(id, record);
            return;
        }
}

// Makes the group's members the wanted contacts: members no longer wanted
// leave it, new ones are appended; each change announced by the group.
void syncMembers(ZK_Group *group, const QList<ZK_User *> &wanted)
{
    if (!group->members().isEmpty()) {
        const QSet<ZK_User *> keep(wanted.begin(), wanted.end());
        const QList<ZK_User *> current = group->members();
        for (ZK_User *member : current)
            if (!keep.contains(member))
                group->removeMemder(member);
    }
    for (ZK_User *user : wanted)
        group->addMember(user);
}

} // namespace

ContactList *ContactList::getInstance()
{
    static ContactList *const instance = new ContactList;
    return instance;
}

ZK_User *ContactList::myUser()
{
    return getInstance()->m_myUser;
}

ContactList::ContactList(QObject *parent)
    : QObject(parent)
{
    CLDeclarations::registerMetaTypes();
}

ContactList::~ContactList()
{
    // A user can stand in both m_contacts and m_chatOnlyUsers; the set keeps it from being deleted
    // twice.
    QSet<QObject *> records;
    records.unite(QSet<QObject *>(m_contacts.begin(), m_contacts.end()));
    records.unite(QSet<QObject *>(m_groups.begin(), m_groups.end()));
    records.unite(QSet<QObject *>(m_chats.begin(), m_chats.end()));
    records.unite(QSet<QObject *>(m_chatOnlyUsers.begin(), m_chatOnlyUsers.end()));
    qDeleteAll(records);
}

void ContactList::setMyUser(ZK_User *user)
{
    m_myUser = user;
}

ZK_User *ContactList::ownRecord() const
{
    return m_myUser;
}

ZK_User *ContactList::findUserById(int id) const
{
    return m_contactById.value(id);
}

ZK_Group *ContactList::findGroupById(int id) const
{
    return m_groupById.value(id);
}

ZK_Chat *ContactList::findChatById(int id) const
{
    return m_chatById.value(id);
}

ZK_User *ContactList::findOnlyForChatUser(int id) const
{
    return m_chatOnlyById.value(id);
}

ZKBaseChat *ContactList::baseChatById(int id, ContactList::TypeChat type) const
{
    switch (type) {
    case Dialog:
        return findUserById(id);
    case GroupChat:
        return findChatById(id);
    }
    return nullptr;
}

QMultiMap<int, ZK_Chat *> ContactList::getAwaitingContact() const
{
    return m_awaiting;
}

// Must run once per record: only the sgIdChanged connection is unique, so a second call would
// relay the other signals twice. That one is unique because a chat-only user already has it from
// addContactForChat() when it becomes a contact.
void ContactList::connectUser(ZK_User *user)
{
    connect(user, &ZK_User::sgAuthTypeChanged, this, &ContactList::sgUserAuthTypeChanged);
    connect(user, &ZK_User::sgStatusChanged, this, &ContactList::sgUserStatusChanged);
    connect(user, &ZKBaseChat::sgLastMessageTimeChanged, this, &ContactList::sgChatLastTimeMsgChanged);
    connect(user, &ZKBaseChat::sgGroupKeysGained, this, &ContactList::sgChatKeysGained);
    connect(user, &ZKBaseChat::sgUnreadCountChanged, this, &ContactList::sgChatUnreadCountChanged);
    connect(user, &ZKBaseChat::sgUnreadMentionsChanged, this, &ContactList::sgChatUnreadMentionsChanged);
    connect(user, &ZKModelAbstract::sgNameChanged, this, &ContactList::sgItemNameChanged);
    connect(user, &ZKModelAbstract::sgIdChanged, this, &ContactList::onIdChanged, Qt::UniqueConnection);
}

void ContactList::connectGroup(ZK_Group *group)
{
    connect(group, &ZKModelAbstract::sgNameChanged, this, &ContactList::sgItemNameChanged);
    connect(group, &ZKModelAbstract::sgIdChanged, this, &ContactList::onIdChanged, Qt::UniqueConnection);
}

void ContactList::connectChat(ZK_Chat *chat)
{
    connect(chat, &ZKBaseChat::sgLastMessageTimeChanged, this, &ContactList::sgChatLastTimeMsgChanged);
    connect(chat, &ZKBaseChat::sgGroupKeysGained, this, &ContactList::sgChatKeysGained);
    connect(chat, &ZKBaseChat::sgUnreadCountChanged, this, &ContactList::sgChatUnreadCountChanged);
    connect(chat, &ZKBaseChat::sgUnreadMentionsChanged, this, &ContactList::sgChatUnreadMentionsChanged);
    connect(chat, &ZKModelAbstract::sgNameChanged, this, &ContactList::sgItemNameChanged);
    connect(chat, &ZKModelAbstract::sgIdChanged, this, &ContactList::onIdChanged, Qt::UniqueConnection);
}

// A contact with the Undefined state gets no group. One whose group is unknown is changed as well
// as placed: with groupId() 12 and no group 12 listed, it is reset by setDefaultGroup() and goes
// to group 0. The result is null while no group 0 is listed, so callers check it.
ZK_Group *ContactList::placementFor(ZK_User *user)
{
    if (user->authType() == CLDeclarations::Undefined)
        return nullptr;
    if (ZK_Group *group = findGroupById(user->groupId()))
        return group;
    user->setDefaultGroup();
    return findGroupById(0);
}

void ContactList::onIdChanged(ZKModelAbstract *, int)
{
    // One changed id can touch two entries: the old id may now belong to a later record, and under
    // the new id this record may come before the one indexed there. A full rebuild keeps the
    // first-in-list rule for both.
    rebuildIndexes();
}

void ContactList::rebuildIndexes()
{
    m_contactById = indexById(m_contacts);
    m_groupById = indexById(m_groups);
    m_chatById = indexById(m_chats);
    m_chatOnlyById = indexById(m_chatOnlyUsers);
}

void ContactList::dropWaitsOf(const ZK_Chat *chat)
{
    for (auto it = m_awaiting.begin(); it != m_awaiting.end();)
        it = it.value() == chat ? m_awaiting.erase(it) : std::next(it);
}

// Leaves the lists and indexes to the caller. Signals are cut first so that a dying record no
// longer reaches the store's listeners. Deletion waits for the event loop, so pointers in the
// running call stay usable, as in clear(), which empties its lists only afterwards.
template<class Record> void ContactList::retire(const QList<Record *> &records)
{
    for (Record *record : records) {
        disconnect(record, nullptr, this, nullptr);
        if (static_cast<QObject *>(record) == static_cast<QObject *>(m_myUser.data()))
            m_myUser = nullptr;
        record->deleteLater();
    }
}

void ContactList::addUser(ZK_User *user)
{
    if (!user)
        return;
    m_contacts.append(user);
    indexIfFirst(m_contactById, user);
    // Placement comes before connectUser(), so a signal that a new record emits while its group is
    // reset is not relayed. sgUserAdded comes last, when index and group are in place.
    if (ZK_Group *group = placementFor(user))
        group->addMember(user);
    connectUser(user);
    emit sgUserAdded(user);
}

// The record is not freed: it leaves its group and is marked Deleted, but stays in m_contacts and
// its index, so findUserById() can still return it until clear() or a reload that no longer lists
// it.
void ContactList::deleteUser(ZK_User *user)
{
    if (!user)
        return;
    if (ZK_Group *group = findGroupById(user->groupId()))
        group->removeMemder(user);
    user->setAuthType(CLDeclarations::Deleted);
    emit sgDeleteUser(user);
}

void ContactList::addGroup(ZK_Group *group)
{
    if (!group)
        return;
    m_groups.append(group);
    indexIfFirst(m_groupById, group);
    connectGroup(group);
}

void ContactList::deleteGroup(ZK_Group *group)
{
    if (!group || !m_groups.contains(group))
        return;
    for (ZK_User *member : group->members())
        member->setDefaultGroup();
    m_groups.removeAll(group);
    reindexId(m_groupById, m_groups, group->id());
    retire(QList<ZK_Group *> {group});
}

void ContactList::addChat(ZK_Chat *chat)
{
    if (!chat)
        return;
    m_chats.append(chat);
    indexIfFirst(m_chatById, chat);
    chat->setStore(this);
    connectChat(chat);
}

void ContactList::deleteChat(ZK_Chat *chat)
{
    if (chat && m_chats.contains(chat)) {
        m_chats.removeAll(chat);
        reindexId(m_chatById, m_chats, chat->id());
        // m_awaiting holds plain chat pointers, and addContactForChat() would call addMember() on
        // a deleted chat if its waits stayed.
        dropWaitsOf(chat);
        retire(QList<ZK_Chat *> {chat});
    }
    countSumUnread();
}

void ContactList::countSumUnread()
{
    // Each count is bounded; their sum may still pass an int's range.
    qint64 sum = 0;
    for (const ZK_User *user : qAsConst(m_contacts))
        sum += user->unreadCount();
    for (const ZK_Chat *chat : qAsConst(m_chats))
        sum += chat->unreadCount();
    // A sum of 3000000000 goes out as 2147483647 instead of wrapping to a negative number.
    emit sgUpdateUnread(int(std::min<qint64>(sum, std::numeric_limits<int>::max())));
}

void ContactList::createRequestContactForChat(ZK_Chat *chat, int contactId)
{
    // Several chats can wait for one contact, but the request goes out once: two chats both
    // lacking contact 15 make two entries and one signal. The entry is stored before the signal,
    // so a listener that answers at once through addContactForChat() finds it.
    const bool firstWait = !m_awaiting.contains(contactId);
    m_awaiting.insert(contactId, chat);
    if (firstWait)
        emit requestContactForChat(contactId);
}

void ContactList::addContactForChat(ZK_User *user)
{
    if (!user)
        return;
    // The waits are copied and removed before the chats are called, so a wait added meanwhile is
    // neither lost nor part of this loop.
    const QList<ZK_Chat *> waiting = m_awaiting.values(user->id());
    m_awaiting.remove(user->id());
    for (ZK_Chat *chat : waiting)
        chat->addMember(user, ZK_Chat::serverMemberRole());
    m_chatOnlyUsers.append(user);
    indexIfFirst(m_chatOnlyById, user);
    // Only id changes are followed for a chat-only user; its other signals are relayed once
    // loadContactList() turns it into a contact.
    connect(user, &ZKModelAbstract::sgIdChanged, this, &ContactList::onIdChanged, Qt::UniqueConnection);
}

ZKModelList ContactList::getRoot(int type, int userId)
{
    return rootOf(type, userId, true);
}

ZKModelList ContactList::getRoot(int userId)
{
    return rootOf(m_contactListType, userId, false);
}

ZKModelList ContactList::rootOf(int type, int userId, bool byNumber)
{
    // The lookup makes an empty slot on first use, so a user and type get their organizer once and
    // keep it until clear() for that user. init() below runs on every call, for a cached organizer
    // too.
    std::unique_ptr<ContactListOrganizer> &organizer = m_organizers[userId][type];
    if (!organizer) {
        switch (type) {
        case 0:
            organizer = std::make_unique<ZK_ByGroups>(this, userId);
            break;
        case 1:
            organizer = std::make_unique<ZK_ByAlphabet>(this, userId);
            break;
        case 2:
            organizer = std::make_unique<ZK_ByGroups_LastMessage>(this, userId);
            break;
        // When the organizer is first made through getRoot(type, userId), type 4 gives
        // ZK_ByAlphabetUsers; made through the stored m_contactListType, it falls to ZK_Chats, as
        // does a number without a case, such as 3.
        case 4:
            if (byNumber) {
                organizer = std::make_unique<ZK_ByAlphabetUsers>(this, userId);
                break;
            }
            Q_FALLTHROUGH();
        default:
            organizer = std::make_unique<ZK_Chats>(this, userId);
            break;
        }
    }
    organizer->init();
    return organizer->get();
}

void ContactList::clear(int userId)
{
    m_organizers.erase(userId);
    m_awaiting.clear();
    QSet<QObject *> records(m_contacts.begin(), m_contacts.end());
    records.unite(QSet<QObject *>(m_groups.begin(), m_groups.end()));
    records.unite(QSet<QObject *>(m_chats.begin(), m_chats.end()));
    records.unite(QSet<QObject *>(m_chatOnlyUsers.begin(), m_chatOnlyUsers.end()));
    retire(QList<QObject *>(records.begin(), records.end()));
    m_contacts.clear();
    m_groups.clear();
    m_chats.clear();
    m_chatOnlyUsers.clear();
    rebuildIndexes();
    m_myUser = nullptr;
    m_myId = -1;
}

void ContactList::forgetGroupKeys()
{
    for (ZK_User *user : qAsConst(m_contacts))
        user->forgetGroupKeys();
    for (ZK_User *user : qAsConst(m_chatOnlyUsers))
        user->forgetGroupKeys();
    for (ZK_Chat *chat : qAsConst(m_chats))
        chat->forgetGroupKeys();
}

void ContactList::loadContactList(const QJsonObject &message, int ownId)
{
    QElapsedTimer timer;
    timer.start();
    m_awaiting.clear();
    m_myId = ownId;
    m_myUser = nullptr;

    // Groups: the group for contacts without a group, then the server's.
    RecordPool<ZK_Group> oldGroups(m_groups);
    QList<ZK_Group *> groups;
    const QString noGroupName = QCoreApplication::translate("WSClient", "Без группы");
    ZK_Group *noGroup = oldGroups.take(0);
    if (noGroup) {
        noGroup->setName(noGroupName);
    } else {
        noGroup = new ZK_Group(0, noGroupName);
        connectGroup(noGroup);
    }
    groups.append(noGroup);
    // Only a positive whole id makes or changes a record; anything else is skipped.
    int withoutId = 0;
    for (const QJsonValue &value : message.value(QStringLiteral("groups")).toArray()) {
        const QJsonObject json = value.toObject();
        const std::optional<int> groupId = Json::toId(json.value(QStringLiteral("id")));
        if (!groupId) {
            ++withoutId;
            continue;
        }
        // A repeated id takes a second old record or makes a new one: with group 5 listed twice
        // and known once, the second entry creates a group, and findGroupById(5) gives the first.
        ZK_Group *group = oldGroups.take(*groupId);
        if (group) {
            group->update(json);
        } else {
            group = new ZK_Group(json);
            connectGroup(group);
        }
        groups.append(group);
    }
    // The new groups and their index must be in place before contacts are read, because
    // placementFor() looks groups up by id.
    m_groups = groups;
    m_groupById = indexById(m_groups);
    retire(oldGroups.remaining());

    // Contacts, placed in their groups; a chat-only user now listed becomes a contact.
    const QSet<ZK_User *> contactSet = m_chatOnlyUsers.isEmpty()
        ? QSet<ZK_User *>()
        : QSet<ZK_User *>(m_contacts.begin(), m_contacts.end());
    RecordPool<ZK_User> oldContacts(m_contacts);
    // A user in both old lists is handed out as a contact only; in both pools it could be taken
    // twice, or be reused and retired.
    RecordPool<ZK_User> oldChatOnly(m_chatOnlyUsers, contactSet);
    const QJsonArray users = message.value(QStringLiteral("users")).toArray();
    QList<ZK_User *> contacts;
    contacts.reserve(users.size());
    QList<ZK_User *> added;
    QHash<ZK_Group *, QList<ZK_User *>> placement;
    for (const QJsonValue &value : users) {
        const QJsonObject json = value.toObject();
        const std::optional<int> userId = Json::toId(json.value(QStringLiteral("id")));
        if (!userId) {
            ++withoutId;
            continue;
        }
        const int id = *userId;
        ZK_User *user = oldContacts.take(id);
        const bool wasContact = user != nullptr;
        // Reusing the chat-only record keeps the member pointers that chats hold to it valid.
        if (!user)
            user = oldChatOnly.take(id);
        if (user) {
            user->update(json);
            user->setUnreadCount(0);
        } else {
            user = new ZK_User(json);
        }
        if (!wasContact) {
            connectUser(user);
            added.append(user);
        }
        // If the own id is not in the list, m_myUser stays null; if it comes twice, the first
        // record is taken, in line with the index.
        if (!m_myUser && id == ownId)
            m_myUser = user;
        contacts.append(user);
        if (ZK_Group *group = placementFor(user))
            placement[group].append(user);
    }
    m_contacts = contacts;
    m_contactById = indexById(m_contacts);
    m_chatOnlyUsers = oldChatOnly.remaining();
    m_chatOnlyById = indexById(m_chatOnlyUsers);
    // Runs after all contacts are read, so each group is compared with its full membership. A
    // contact moved from group 3 to group 5 is missing from the first list and present in the
    // second, so it leaves 3 and joins 5; a group without an entry in placement is emptied.
    for (ZK_Group *group : qAsConst(m_groups))
        syncMembers(group, placement.value(group));
    const QList<ZK_User *> goneContacts = oldContacts.remaining();

    // Group chats with a name; their members are looked up in the contacts above.
    RecordPool<ZK_Chat> oldChats(m_chats);
    const QJsonArray chatArray = message.value(QStringLiteral("chats")).toArray();
    QList<ZK_Chat *> chats;
    chats.reserve(chatArray.size());
    for (const QJsonValue &value : chatArray) {
        const QJsonObject json = value.toObject();
        const auto name = json.constFind(QStringLiteral("name"));
        // A skipped chat is not taken from the pool: if chat 8 was known and now comes with a name
        // of blanks only, its record stays in oldChats and is retired below.
        if (name == json.constEnd() || Json::toString(*name).trimmed().isEmpty())
            continue;
        const std::optional<int> chatId = Json::toId(json.value(QStringLiteral("id")));
        if (!chatId) {
            ++withoutId;
            continue;
        }
        ZK_Chat *chat = oldChats.take(*chatId);
        if (chat) {
            chat->setStore(this);
            chat->update(json);
            chat->setUnreadCount(0);
        } else {
            chat = new ZK_Chat(json, this);
            connectChat(chat);
        }
        chats.append(chat);
    }
    m_chats = chats;
    m_chatById = indexById(m_chats);

    // Chat-only users stay while a chat still has them as members.
    QList<ZK_User *> goneChatOnly;
    if (!m_chatOnlyUsers.isEmpty()) {
        const QSet<const ZKModelAbstract *> chatOnly(m_chatOnlyUsers.begin(), m_chatOnlyUsers.end());
        QSet<const ZKModelAbstract *> referenced;
        // m_chats already holds the new list, so membership in a chat that is gone does not keep a
        // user.
        for (const ZK_Chat *chat : qAsConst(m_chats))
            for (const ZKModelAbstract *member : chat->members())
                if (chatOnly.contains(member))
                    referenced.insert(member);
        QList<ZK_User *> kept;
        for (ZK_User *user : qAsConst(m_chatOnlyUsers))
            (referenced.contains(user) ? kept : goneChatOnly).append(user);
        m_chatOnlyUsers = kept;
        m_chatOnlyById = indexById(m_chatOnlyUsers);
    }

    if (!goneContacts.isEmpty() || !goneChatOnly.isEmpty()) {
        // The remaining chats must drop these users before retire(), or they would keep pointers
        // to deleted records.
        QSet<const ZKModelAbstract *> gone(goneContacts.begin(), goneContacts.end());
        gone.unite(QSet<const ZKModelAbstract *>(goneChatOnly.begin(), goneChatOnly.end()));
        for (ZK_Chat *chat : qAsConst(m_chats))
            chat->forgetMembers(gone);
    }
    const QList<ZK_Chat *> goneChats = oldChats.remaining();
    retire(goneContacts);
    retire(goneChatOnly);
    retire(goneChats);

    if (withoutId > 0)
        qCWarning(lcContacts) << Q_FUNC_INFO << withoutId << "entries without a valid id skipped";
    qCInfo(lcContacts).nospace() << Q_FUNC_INFO << " " << m_contacts.size() << " contacts (" << added.size()
                                 << " new, " << goneContacts.size() << " removed), " << m_groups.size()
                                 << " groups, " << m_chats.size() << " chats (" << goneChats.size()
                                 << " removed), " << m_awaiting.uniqueKeys().size() << " members awaited, "
                                 << timer.elapsed() << " ms";
    // Sent last so that listeners find the finished lists, groups and chats. Chat-only users who
    // became contacts are among them; contacts known before the load are not.
    for (ZK_User *user : qAsConst(added))
        emit sgUserAdded(user);
}

#include "moc_ContactList.cpp"
