#pragma once

#include "ContactListOrganizer.h"

// The dialogs that have a last message and every group chat, newest first;
// the newest dialog is then moved to the top, ahead of newer group chats.
class ZK_Chats : public ContactListOrganizer
{
public:
    ZK_Chats(ContactList *store, int userId);

    void init() override;
};
