#pragma once

#include "ContactListOrganizer.h"

// Every contact but the signed-in user, whatever its authorisation, ordered
// by modelSort.
class ZK_ByAlphabet : public ContactListOrganizer
{
public:
    ZK_ByAlphabet(ContactList *store, int userId);

    void init() override;
};
