#pragma once

#include "ZK_ByAlphabet.h"

// The list of the contact picker: the same contacts in the same order as ZK_ByAlphabet.
class ZK_ByAlphabetUsers : public ZK_ByAlphabet
{
public:
    ZK_ByAlphabetUsers(ContactList *store, int userId);
};
