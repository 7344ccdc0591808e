#pragma once

#include "ZK_ByGroups.h"

// Places the contacts in their groups like ZK_ByGroups and leaves its own
// list empty: no view shows this list type.
class ZK_ByGroups_LastMessage : public ZK_ByGroups
{
public:
    ZK_ByGroups_LastMessage(ContactList *store, int userId);

    void init() override;
};
