#include "SearchList.h"

#include "ContactList.h"
#include "Json.h"
#include "ZK_SearchItem.h"
#include "ZK_User.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

template<class Container> void sortByName(Container &records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const auto *a, const auto *b) { return a->name() < b->name(); });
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
    users.append(user);
    sortByName(users);
}

void SearchList::appendItem(ZK_SearchItem *item)
{
    items.append(item);
    sortByName(items);
}

void SearchList::loadJson(const QJsonObject &json)
{
    clear();
    const ZK_User *own = m_list ? m_list->ownRecord() : nullptr;
    const QJsonArray results = json.value(QLatin1String("search_results")).toArray();
    for (const QJsonValue &value : results) {
        const QJsonObject element = value.toObject();
        const int id = QuorvelCommon::Json::toInt(element.value(QLatin1String("id")));
        if (own && own->id() == id)
            continue;
        ZK_User *contact = m_list ? m_list->findUserById(id) : nullptr;
        if (contact && contact->authType() != CLDeclarations::Undefined)
            appendUser(contact);
        else
            appendItem(new ZK_SearchItem(element));
    }
}
