#include "ZK_Chats.h"

#include "ContactList.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <algorithm>

ZK_Chats::ZK_Chats(ContactList *store, int userId)
    : ContactListOrganizer(store, userId)
{
}

void ZK_Chats::init()
{
    m_list.clear();
    for (ZK_User *user : m_store->contacts())
        if (user->lastMessageTime().isValid())
            m_list.append(user);
    for (ZK_Chat *chat : m_store->chats())
        m_list.append(chat);
    std::sort(m_list.begin(), m_list.end(), &ContactListOrganizer::chatsByLastMessage);
    const auto firstDialog = std::find_if(m_list.begin(), m_list.end(), [](ZKModelAbstract *record) {
        return qobject_cast<ZK_User *>(record) != nullptr;
    });
    if (firstDialog != m_list.end())
        std::rotate(m_list.begin(), firstDialog, firstDialog + 1);
}
