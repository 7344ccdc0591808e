#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <utility>

class QThreadPool;

// The public keys of the signed-in account's contacts as first received,
// remembered on disk per account, and what the user did about them.
//
// Every key the server names for a contact passes check(): the first key is
// remembered; a later, different one never replaces it silently. For an
// unverified contact the new key is remembered and the contact is marked
// changed until the user has seen the notice; for a verified contact the new
// key is held aside and the verified one stays until the user accepts the new
// code. trust() is the one place that decides whether a key may be wrapped
// for a contact. See docs/KEY_VERIFICATION.md.
//
// The store is a file written like the settings (owner-only, replaced whole
// through a save file, closed by a digest of its contents). A missing file
// the settings expected, or one that does not read whole, is reported
// (storeState) and never means "trust whatever comes": every key first seen
// afterwards is remembered as not confirmed, which the user sees like a change.
// Without open() the store lives in memory only (tests, before sign-in).
//
// Ids are contact ids of the account; the account's own id is never checked
// here (the own key comes from the own private key). GUI thread only.
class ContactKeys : public QObject
{
    Q_OBJECT

public:
    enum class StoreState {
        Memory, // no file: nothing is written
        Fresh, // no file before: the account's first sign-in here
        Loaded,
        Missing, // the settings noted a store, and its file is gone
        Damaged, // the file did not read whole; kept aside as "<file>.damaged"
    };
    Q_ENUM(StoreState)

    enum class KeyState {
        Unknown, // no key remembered
        Known,
        Changed, // the key changed; the user has not seen the notice yet
        Unconfirmed, // first seen after the store was lost; not seen yet
        Held, // verified contact: the server named another key, held aside
    };
    Q_ENUM(KeyState)

    enum class Trust { Wrap, NoticeFirst, Refuse };
    Q_ENUM(Trust)

    // What the server did with a contact's key, for the rows of their conversations.
    enum class EventKind {
        Changed, // another key, taken (the contact was not verified)
        Held, // another key, held aside (the contact was verified)
        Unconfirmed, // first seen after the store was lost
        NamedAgain, // the verified key named again: the held one is dropped
    };
    Q_ENUM(EventKind)
    struct KeyEvent
    {
        int serial = 0; // unique in the session; 0 for a change noted in an earlier one
        int userId = 0;
        EventKind kind = EventKind::Changed;
        QDateTime at; // invalid: not known (a change noted in an earlier session without a time)
        QByteArray key; // the key the server named
    };

    using KeyWrap = std::function<QByteArray(const QByteArray &)>;

    explicit ContactKeys(QObject *parent = nullptr);
    ~ContactKeys() override;

    // Opens the account's store at path (the store open before is written
    // out and closed). expected: the settings noted that this account had a
    // store. A store not loaded is written at once on the writer thread, so
    // that it exists from now on.
    // protectedNoted: the settings say this account's store is sealed, so a
    // store in the earlier, unsealed format is not taken.
    StoreState open(const QString &path, bool expected, bool protectedNoted = false);
    // The same with the file read, checked and decoded on the writer thread,
    // so that the window never waits for the disk (a slow one, a FIFO, a file
    // of the largest size a store may have) or the store's decryption; only
    // its sealing key is unwrapped on this thread (one RSA operation with the
    // session's key pair, which never leaves it). done runs on this thread
    // once the store is open, not at all when close() or another open came
    // first. Until then the store lives in memory only.
    void openInBackground(const QString &path, bool expected, bool protectedNoted,
                          std::function<void(StoreState)> done);
    // The path of an open under way (empty when none is).
    QString openingPath() const { return m_openingPath; }
    // Seals the store under a random key wrapped with the account's own key
    // pair (wrap: with the own public key; unwrap: with the own private key).
    // Without them the store is written in the earlier, unsealed format.
    void setKeyWrap(KeyWrap wrap, KeyWrap unwrap);
    // Notes under key in the settings file noteFile that the account has a
    // store, on the writer thread once the open store's file is written (a
    // store whose file is not there is not noted). Noting waits for the disk
    // twice, which the window's thread does not.
    void noteStore(const QString &noteFile, const QString &key);
    // Writes what is pending and forgets every contact; back to memory.
    void close();
    // Writes what is pending now (done by itself on the next event-loop turn).
    void flush();
    StoreState storeState() const { return m_storeState; }
    QString path() const { return m_path; }
    // True while keys first seen are remembered as not confirmed: the store
    // was lost, and the contact list has not been taken in since.
    bool isRecovering() const { return m_recovering; }
    // The whole contact list has been checked: keys first seen from now on
    // are new contacts, remembered as they come.
    void contactListChecked();
    // True once after open() found the store missing or damaged: the
    // warning is for the user to see once.
    bool takeLossWarning() { return std::exchange(m_lossWarningDue, false); }

    // The one check of a key the server names for the contact. An empty key
    // changes nothing. Returns the contact's state afterwards.
    KeyState check(int userId, const QByteArray &publicKey);
    // The one decision: may a group key be wrapped with publicKey for the
    // contact? Checks the key first. Wrap only for the remembered key, and
    // only once a change of it was seen; never for a key held aside.
    Trust trust(int userId, const QByteArray &publicKey);

    // The organisation's rule that keys are wrapped only for contacts whose
    // code was compared (trust() refuses every other contact).
    void setRequireVerified(bool required) { m_requireVerified = required; }
    bool requiresVerified() const { return m_requireVerified; }
    // The rule is in force and the contact does not show verified: nothing
    // is wrapped for them until the user compares the code.
    bool needsVerification(int userId) const;

    KeyState state(int userId) const;
    bool isVerified(int userId) const;
    // Verified, and no other key is held aside: the mark of a verified contact.
    bool showsVerified(int userId) const;
    // A change the user has to see (changed, not confirmed or held).
    bool needsAttention(int userId) const;
    // When the key last changed (invalid when it never did).
    QDateTime changedAt(int userId) const;
    QByteArray rememberedKey(int userId) const;
    // The key the code is computed from: the one held aside, else the remembered one.
    QByteArray currentKey(int userId) const;

    // The notice was seen: a changed or not confirmed key counts as known.
    void acknowledge(int userId);
    // The user accepts the change to shownKey (the key the notice or the
    // page was about): a held key becomes the remembered one and the contact
    // is no longer verified; a changed or not confirmed key counts as known.
    // False, and nothing changes, when shownKey is no longer the contact's
    // current key (the server named another one meanwhile).
    bool acceptNewKey(int userId, const QByteArray &shownKey);
    // Marks the contact's current key as verified (accepting a held key),
    // or clears the mark. False when shownKey is no longer the current key
    // (the code the user compared is not the code of the key now).
    bool setVerified(int userId, bool verified, const QByteArray &shownKey);

    // The contact's key events of this session, oldest first; for a change
    // still to be seen from an earlier session, one event at its time.
    QVector<KeyEvent> eventsOf(int userId) const;
    // The contacts with events (eventsOf not empty), in id order.
    QVector<int> contactsWithEvents() const;

    // What the reader of signed texts keeps from one session to the next
    // (the nonces it has seen), kept beside the store as "<store>.seen":
    // owner-only, under an HMAC with the store's sealing key, at most
    // kMaxSeenBytes; read with the store, written on the writer thread a
    // moment after it changes and whenever the store is flushed. A file that
    // does not check out is taken as empty. Nothing is kept for a store that
    // is not sealed.
    static constexpr int kMaxSeenBytes = 2 * 1024 * 1024;
    QByteArray seenTexts() const { return m_seen; }
    void setSeenTexts(const QByteArray &bytes);

    int verifiedCount() const;
    // The contacts whose change the user has to see, in id order.
    QVector<int> contactsNeedingAttention() const;
    int size() const { return m_entries.size(); }

Q_SIGNALS:
    // The server named another key for the contact (a row in its conversations).
    void keyChanged(int userId);
    // A key event was noted (a change, or the verified key named again).
    void keyEvent(const ContactKeys::KeyEvent &event);
    // Anything shown about the contact changed (marks, the code, verification).
    void contactChanged(int userId);
    // The store was opened with another state.
    void storeStateChanged(ContactKeys::StoreState state);

private:
    struct Entry
    {
        QByteArray key; // PEM text as received
        QByteArray held; // PEM text of a key held aside (verified contacts)
        bool verified = false;
        KeyState state = KeyState::Known;
        QDateTime changedAt;
        // The DER forms, decoded when texts differ; not stored.
        mutable QByteArray keyDer;
        mutable QByteArray heldDer;
    };

    // What a write needs, copied on the GUI thread (the texts are shared).
    struct Snapshot
    {
        struct Contact
        {
            int id;
            QByteArray key;
            QByteArray held;
            bool verified;
            KeyState state;
            QDateTime changedAt;
        };
        QString path;
        bool recovering = false;
        QVector<Contact> contacts;
        QByteArray storeKey; // empty: the unsealed format
        QByteArray wrappedKey;
    };

    enum class Found { Missing, Damaged, Loaded };
    // A store as read from disk, before this object takes it.
    struct Decoded
    {
        Found found = Found::Missing;
        QHash<int, Entry> entries;
        bool recovering = false;
        QByteArray storeKey;
        QByteArray wrappedKey;
        QByteArray seen;
    };

    static QString seenPath(const QString &storePath) { return storePath + QStringLiteral(".seen"); }
    // The side file's body when its seal holds under storeKey; empty otherwise.
    static QByteArray readSeen(const QString &storePath, const QByteArray &storeKey);
    static QByteArray sealSeen(const QByteArray &body, const QByteArray &storeKey);
    void saveSeen();

    static bool sameKey(const QByteArray &text, const QByteArray &otherText, QByteArray *otherDer);
    enum class Read { Read, Missing, Refused };
    // Reads the file (a damaged one is put aside); any thread.
    static Decoded readAndDecode(const QString &path, bool protectedNoted, const KeyWrap &unwrap);
    static Read readRaw(const QString &path, QByteArray *bytes);
    static Decoded decode(const QString &path, Read read, const QByteArray &bytes, bool protectedNoted,
                          const KeyWrap &unwrap);
    // The sealing key's wrapped form in a sealed store's header; empty for another file.
    static QByteArray wrappedKeyOf(const QByteArray &bytes);
    static bool load(const QByteArray &bytes, bool protectedNoted, const KeyWrap &unwrap, Decoded *decoded);
    static bool loadSealed(const QByteArray &bytes, const KeyWrap &unwrap, Decoded *decoded);
    // Takes what was read as the open store.
    StoreState apply(const QString &path, bool expected, bool protectedNoted, Decoded &decoded);
    // A sealing key for the store, made and wrapped once per store.
    void ensureStoreKey();
    Snapshot snapshot() const;
    static QByteArray encode(const Snapshot &snapshot);
    static bool write(const Snapshot &snapshot);
    void changed(int userId);
    void noteEvent(int userId, EventKind kind, const QByteArray &key);
    void scheduleSave();
    // Writes now, after a write under way.
    void save();
    // Writes on the writer thread.
    void saveInBackground();
    KeyWrap m_wrap;
    KeyWrap m_unwrap;
    QByteArray m_storeKey; // the sealing key of the open store, wiped at close
    QByteArray m_wrappedKey;
    bool m_protectedNoted = false;
    // 10,000 contacts with a key and a held key take about 20 MiB.
    static constexpr qint64 kMaxStoreBytes = 64 * 1024 * 1024;
    static Read readStore(const QString &path, QByteArray *bytes);
    // Says how a write of the store went; a failed one is tried again.
    void reportWrite(const QString &path, bool written);

    QHash<int, Entry> m_entries;
    QHash<int, QVector<KeyEvent>> m_events;
    int m_lastSerial = 0;
    QString m_path;
    StoreState m_storeState = StoreState::Memory;
    bool m_recovering = false;
    bool m_requireVerified = false;
    bool m_lossWarningDue = false;
    bool m_saveQueued = false;
    bool m_dirty = false;
    QByteArray m_seen;
    bool m_seenDirty = false;
    bool m_seenQueued = false;
    quint64 m_openSerial = 0;
    QString m_openingPath;
    std::unique_ptr<QThreadPool> m_writer;
};
