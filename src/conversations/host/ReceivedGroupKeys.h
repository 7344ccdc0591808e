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
// A hand-over only adds: a version held with a valid key is never replaced
// or dropped (ZKBaseChat::mergeGroupKeys), and a version that does not unwrap
// (for instance another member's copy) adds nothing.
class ReceivedGroupKeys
{
public:
    ReceivedGroupKeys() = delete;

    // The carried versions, unwrapped; a version that does not unwrap has an
    // empty key and is not valid. arrayForm: when "keys" is not an object
    // with entries, an array is read, element i being version i (dialogs).
    static ZKBaseChat::KeyTable read(const QJsonValue &keys, const ZK_Crypt &crypt, bool arrayForm);

    // Stores the carried versions that unwrap and are not held yet (or held
    // without a valid key). True when a version became readable.
    static bool applyToDialog(ZK_User *contact, const QJsonObject &event, const ZK_Crypt &crypt);
    static bool applyToChat(ZK_Chat *chat, const QJsonObject &event, const ZK_Crypt &crypt);
};
