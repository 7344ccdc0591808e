/*
 * Orders contact and conversation records for list views and keeps the result until the next
 * rebuild. The base init() leaves the list untouched, so filling it is up to overriding classes,
 * which can use the sorting helpers here. Both orders accept mixed records: one of another kind
 * gets a default rank or an invalid time instead of failing.
 */
#include "ContactListOrganizer.h"

#include "ZKBaseChat.h"
#include "ZK_User.h"

#include <algorithm>
#include <vector>

namespace {

int rankOf(const ZKModelAbstract *record)
{
    const auto *user = qobject_cast<const ZK_User *>(record);
    return user && user->authType() != CLDeclarations::Authed ? 1 : 0;
}

QDateTime lastMessageOf(const ZKModelAbstract *record)
{
    const auto *chat = qobject_cast<const ZKBaseChat *>(record);
    return chat ? chat->lastMessageTime() : QDateTime();
}

} // namespace

ContactListOrganizer::ContactListOrganizer(ContactList *store, int userId)
    : m_store(store)
    , m_userId(userId)
{
}

ContactListOrganizer::~ContactListOrganizer() = default;

const ZKModelList &ContactListOrganizer::get() const
{
    return m_list;
}

void ContactListOrganizer::init()
{
}

bool ContactListOrganizer::modelSort(ZKModelAbstract *a, ZKModelAbstract *b)
{
    const int rankA = rankOf(a);
    const int rankB = rankOf(b);
    if (rankA != rankB)
        return rankA < rankB;
    return a->name().toLower() < b->name().toLower();
}

bool ContactListOrganizer::chatsByLastMessage(ZKModelAbstract *a, ZKModelAbstract *b)
{
    const QDateTime timeA = lastMessageOf(a);
    const QDateTime timeB = lastMessageOf(b);
    // Testing a first makes two records without a time compare false both ways, so they count as
    // equivalent, as a sort requires.
    if (!timeA.isValid())
        return false;
    if (!timeB.isValid())
        return true;
    return timeA > timeB;
}

void ContactListOrganizer::sortByModel(ZKModelList &records)
{
    // The same order as sorting with modelSort, without lower-casing a name
    // at every comparison.
    struct Key
    {
        int rank;
        QString name;
        ZKModelAbstract *record;
    };
    // The keys are sorted apart and their pointers written back, so records keeps its size.
    // Records equal in rank and name may end up in either order, since std::sort is not stable.
    std::vector<Key> keys;
    keys.reserve(size_t(records.size()));
    for (ZKModelAbstract *record : qAsConst(records))
        keys.push_back({rankOf(record), record->name().toLower(), record});
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
    });
    for (int i = 0; i < records.size(); ++i)
        records[i] = keys[size_t(i)].record;
}
