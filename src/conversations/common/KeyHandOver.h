#pragma once

#include "ZKBaseChat.h"

#include <optional>

class ZK_Crypt;
class ZK_User;

// The copy of a conversation's key table that is handed to one member: every
// version with its date and valid flag, the key wrapped with the member's RSA
// public key (Base64 text of the OAEP ciphertext).
namespace KeyHandOver {

// The wrapped table; nothing when the member is null, has no public key, or
// any version cannot be wrapped with it (an unusable public key must not send
// empty keys marked valid), or crypt's contact keys do not allow wrapping for
// it (a changed key not yet seen, a key held aside for a verified contact).
// Versions held without key bytes are left out; an empty table wraps to an
// empty table.
[[nodiscard]] std::optional<ZKBaseChat::KeyTable> wrapFor(ZK_Crypt &crypt, ZK_User *member,
                                                          const ZKBaseChat::KeyTable &keys);

} // namespace KeyHandOver
