#include "ZK_ByGroups.h"

#include "ContactList.h"
#include "ZK_Group.h"
#include "ZK_User.h"

#include <QMultiHash>

ZK_ByGroups::ZK_ByGroups(ContactList *store, int userId)
    : ContactListOrganizer(store, userId)
{
}

void ZK_ByGroups::init()
{
    m_list.clear();
    clearGroups();
    makeByGroups();
    const QList<ZK_Group *> &groups = m_store->groups();
    m_list.reserve(groups.size());
    for (ZK_Group *group : groups)
        m_list.append(group);
}

void ZK_ByGroups::makeByGroups()
{
    // Several groups may share an id; each of them takes the contact.
    QMultiHash<int, ZK_Group *> groupsById;
    const QList<ZK_Group *> &groups = m_store->groups();
    for (auto it = groups.crbegin(); it != groups.crend(); ++it)
        groupsById.insert((*it)->id(), *it);
    ZK_Group *const noGroup = m_store->findGroupById(0);
    for (ZK_User *user : m_store->contacts()) {
        auto found = groupsById.constFind(user->groupId());
        if (found == groupsById.constEnd()) {
            if (noGroup)
                noGroup->addMember(user);
            continue;
        }
        for (; found != groupsById.constEnd() && found.key() == user->groupId(); ++found)
            found.value()->addMember(user);
    }
}

void ZK_ByGroups::clearGroups()
{
}
