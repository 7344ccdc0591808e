#pragma once

#include "ZKBaseChat.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMultiHash>
#include <QVector>

class QJsonObject;
class QJsonValue;
class ZK_Chat;
class ZK_Crypt;
class ZK_User;

// Group keys that another member handed over to the user ("gk_sent" for a
// dialog, "chat_gk_sent" for a group chat). The "keys" of such an event hold
// one entry per version, named by the version in decimal: {"date", "key"},
// the key wrapped with the user's public key as Base64 text. A name that is
// no version as the checked reader takes one (" 5", "+5", "05") carries
// nothing.
//
// A hand-over only adds: a version held with a valid key is never replaced
// or dropped (ZKBaseChat::mergeGroupKeys), and a version that does not unwrap
// (for instance another member's copy) adds nothing. Unwrapping costs one RSA
// private operation per version, so only what could add is unwrapped: the
// versions the conversation does not hold with a valid key, at most
// kMaxUnwrapsPerEvent of them (the newest), whatever the server sends, and
// not a copy that failed to unwrap before in this session. Which versions
// those are is decided from the entries' names alone; only the chosen
// entries are read. HandedOverKeys unwraps off the GUI thread; the functions
// that unwrap here block and are meant for tests and tools.
class ReceivedGroupKeys
{
public:
    ReceivedGroupKeys() = delete;

    static constexpr int kMaxUnwrapsPerEvent = 256;

    // One carried version, still wrapped.
    struct Carried
    {
        int version = 0;
        QDateTime date;
        QByteArray wrapped;
    };

    // Copies of versions that did not unwrap, by the digest of the wrapped
    // text: the same copy is not tried again; another copy of the version is.
    class FailedCopies
    {
    public:
        static constexpr int kMaxRemembered = 4096;
        bool contains(int version, const QByteArray &wrapped) const;
        void add(int version, const QByteArray &wrapped);
        int size() const { return m_digests.size(); }

    private:
        QMultiHash<int, QByteArray> m_digests;
    };

    // The carried versions, in ascending order. arrayForm: when "keys" is not
    // an object with entries, an array is read, element i being version i
    // (dialogs).
    static QList<Carried> carried(const QJsonValue &keys, bool arrayForm);
    // The versions worth unwrapping, in ascending order: the newest
    // kMaxUnwrapsPerEvent of those the record does not hold with a valid
    // key, leaving out copies in failed. Reads the entries it chooses and
    // those failed names, and only the names of the others.
    static QList<Carried> chosen(const QJsonValue &keys, bool arrayForm, const ZKBaseChat &record,
                                 const FailedCopies &failed);
    // Of those, the versions that could add to the record, at most
    // kMaxUnwrapsPerEvent (the newest); the rest is logged.
    static QList<Carried> worthUnwrapping(const QList<Carried> &carried, const ZKBaseChat &record);
    // Stores the versions whose keys unwrapped (keys: index for index with
    // carried, empty where one did not unwrap). True when a version became readable.
    static bool merge(ZKBaseChat &record, const QList<Carried> &carried, const QVector<QByteArray> &keys);

    // The carried versions (at most kMaxUnwrapsPerEvent), unwrapped here; a
    // version that does not unwrap has an empty key and is not valid.
    static ZKBaseChat::KeyTable read(const QJsonValue &keys, const ZK_Crypt &crypt, bool arrayForm);

    // Stores the carried versions that unwrap and are not held yet (or held
    // without a valid key), unwrapping here. True when a version became readable.
    static bool applyToDialog(ZK_User *contact, const QJsonObject &event, const ZK_Crypt &crypt);
    static bool applyToChat(ZK_Chat *chat, const QJsonObject &event, const ZK_Crypt &crypt);
};
