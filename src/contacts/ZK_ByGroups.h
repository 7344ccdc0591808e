#pragma once

#include "ContactListOrganizer.h"

// Every contact group of the store, in store order. init() first places each
// contact in the group its group id names (group 0 when none has that id),
// whatever its authorisation; the groups' member lists change as a side effect.
class ZK_ByGroups : public ContactListOrganizer
{
public:
    ZK_ByGroups(ContactList *store, int userId);

    void init() override;
    // Places every contact of the store in its group.
    virtual void makeByGroups();
    // Keeps the groups' members as they are.
    virtual void clearGroups();
};
