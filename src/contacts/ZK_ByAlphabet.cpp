#include "ZK_ByAlphabet.h"

#include "ContactList.h"
#include "ZK_User.h"

ZK_ByAlphabet::ZK_ByAlphabet(ContactList *store, int userId)
    : ContactListOrganizer(store, userId)
{
}

void ZK_ByAlphabet::init()
{
    m_list.clear();
    const CLDeclarations::Users &contacts = m_store->contacts();
    m_list.reserve(contacts.size());
    for (ZK_User *user : contacts)
        if (!m_store->isMyId(user->id()))
            m_list.append(user);
    sortByModel(m_list);
}
