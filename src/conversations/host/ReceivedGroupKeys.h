#pragma once

#include "ZKBaseChat.h"

class QJsonObject;
class QJsonValue;
class ZK_Chat;
class ZK_Crypt;
class ZK_User;

// Group keys that another member handed over to the user ("gk_sent" for a
// dialog, "chat_gk_sent" for a group chat). The "keys" of such an event hold
// one entry per version, named by the version in decimal: {"date", "key"},
// the key wrapped with the user's public key as Base64 text.
//
// A version that does not unwrap never displaces a valid key already held,
// and a hand-over in which nothing unwraps (for instance another member's
// copy) leaves the table as it was.
class ReceivedGroupKeys
{
public:
    ReceivedGroupKeys() = delete;

    // The carried versions, unwrapped; a version that does not unwrap has an
    // empty key and is not valid. arrayForm: when "keys" is not an object
    // with entries, an array is read, element i being version i (dialogs).
    static ZKBaseChat::KeyTable read(const QJsonValue &keys, const ZK_Crypt &crypt, bool arrayForm);

    // Dialog: the contact's table becomes the carried versions that unwrap
    // (a carried version that does not unwrap keeps the valid key held for
    // it); versions not carried are dropped. True when the table changed.
    static bool applyToDialog(ZK_User *contact, const QJsonObject &event, const ZK_Crypt &crypt);

    // Group chat: each carried version that unwraps replaces only the version
    // of the same number; the others stay. True when a version was stored.
    static bool applyToChat(ZK_Chat *chat, const QJsonObject &event, const ZK_Crypt &crypt);
};
