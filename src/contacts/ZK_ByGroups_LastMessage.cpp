#include "ZK_ByGroups_LastMessage.h"

ZK_ByGroups_LastMessage::ZK_ByGroups_LastMessage(ContactList *store, int userId)
    : ZK_ByGroups(store, userId)
{
}

void ZK_ByGroups_LastMessage::init()
{
    m_list.clear();
    clearGroups();
    makeByGroups();
}
