#include "ZK_ByAlphabetUsers.h"

ZK_ByAlphabetUsers::ZK_ByAlphabetUsers(ContactList *store, int userId)
    : ZK_ByAlphabet(store, userId)
{
}
