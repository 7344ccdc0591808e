/*
 * Builds a member's copy of a key table by wrapping the versions one by one. The result is whole
 * or nothing: a wrap that fails on the third version discards the two already made.
 */
#include "KeyHandOver.h"

#include "ZK_Crypt.h"
#include "ZK_User.h"

namespace KeyHandOver {

std::optional<ZKBaseChat::KeyTable> wrapFor(ZK_Crypt &crypt, ZK_User *member,
                                            const ZKBaseChat::KeyTable &keys)
{
    if (!member || !member->isValidKey())
        return std::nullopt;
    ZKBaseChat::KeyTable wrapped;
    // The version numbers stay the map's keys, so the member's table has the same numbering as the
    // source, with gaps where key bytes are missing.
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
        if (it->key.isEmpty())
            continue; // a version held without its key has nothing to hand over
        CLDeclarations::GKData entry;
        entry.date = it->date;
        entry.valid = true;
        entry.key = crypt.encodeGroupKey(member, it->key);
        if (entry.key.isEmpty())
            return std::nullopt;
        wrapped.insert(it.key(), entry);
    }
    return wrapped;
}

} // namespace KeyHandOver
