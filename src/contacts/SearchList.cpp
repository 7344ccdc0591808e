#include "SearchList.h"

#include "ContactList.h"
#include "Json.h"
#include "ZK_SearchItem.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

template<class Record> bool nameLess(const Record *a, const Record *b)
{
    return a->name() < b->name();
}

// Inserts after every record with an equal or smaller name: the order of
// appending one by one and sorting stably.
template<class Container, class Record> void insertByName(Container &records, Record *record)
{
    records.insert(std::upper_bound(records.begin(), records.end(), record, nameLess<Record>), record);
}

} // namespace

SearchList::SearchList(ContactList *list)
    : m_list(list)
{
}

SearchList::~SearchList()
{
    // The hits belong to this value; nobody may hold them past the signal.
    clear();
}

void SearchList::clear()
{
    for (ZK_SearchItem *item : qAsConst(items))
        item->deleteLater();
    items.clear();
    users.clear();
}

void SearchList::appendUser(ZK_User *user)
{
    insertByName(users, user);
}

void SearchList::appendItem(ZK_SearchItem *item)
{
    insertByName(items, item);
}

void SearchList::loadJson(const QJsonObject &json)
{
    clear();
    const QJsonArray results = json.value(QLatin1String("search_results")).toArray();
    for (const QJsonValue &value : results) {
        const QJsonObject element = value.toObject();
        const int id = QuorvelCommon::Json::toIdOrZero(element.value(QLatin1String("id")));
        // The signed-in user is never a hit, also when the contact list did
        // not list the own record.
        if (m_list && m_list->myId() > 0 && m_list->isMyId(id))
            continue;
        ZK_User *contact = m_list ? m_list->findUserById(id) : nullptr;
        if (contact && contact->authType() != CLDeclarations::Undefined)
            users.append(contact);
        else
            items.append(new ZK_SearchItem(element));
    }
    // One sort per answer; a stable sort gives the order of one-by-one insertion.
    std::stable_sort(users.begin(), users.end(), nameLess<ZK_User>);
    std::stable_sort(items.begin(), items.end(), nameLess<ZK_SearchItem>);
}
