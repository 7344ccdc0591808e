#pragma once

#include "ContactKeys.h"
#include "ZKBaseChat.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

class QIODevice;
class QJsonObject;
class QThreadPool;
class TextAuthenticity;
class ContactList;
class ZK_User;
class ZK_Chat;
class ZKBaseChat;
class ZKModelAbstract;

namespace QuorvelSettings {
class Parameters;
}
namespace QuorvelCrypto {
class CheckedKeyCopies;
}

// The process-wide crypto service: CRC-32, password hashes, the encrypted
// blob (in memory and streamed), RSA key pairs and key wrapping, and the
// public-key and group-key requests that go through the server link.
//
// Every failure is reported by an empty result (or false), never by an
// exception. The static operations are pure and may run on any thread; the
// rest belongs to the GUI thread.
class ZK_Crypt : public QObject
{
    Q_OBJECT

public:
    using Crc32Context = quint32;

    // The type field of a blob; 0 is the only type.
    enum EncryptionType : quint16 { AES256 = 0 };

    // Legacy: zero bytes ending with the padding length; PKCS7: every byte is
    // the padding length; None: the frame is already whole 16-byte blocks.
    enum PaddingType { PaddingLegacy = 0, PaddingPKCS7 = 1, PaddingNone = 2 };

    static constexpr int kKeySize = 32;
    static constexpr int kBlockSize = 16;
    static constexpr qint64 kChunkSize = 1024 * 1024;
    static constexpr int kRsaBits = 4096;

    static ZK_Crypt *getInstance();

    // parameters: the session values (password hash 1, private key); null
    // takes QuorvelSettings::Parameters::getInstance(). contacts: the contact
    // store the key answers are written into; null takes
    // ContactList::getInstance() when it is first needed.
    explicit ZK_Crypt(QuorvelSettings::Parameters *parameters = nullptr, ContactList *contacts = nullptr,
                      QObject *parent = nullptr);
    ~ZK_Crypt() override;

    // Hashes, CRC-32 and hexadecimal text.
    [[nodiscard]] static QByteArray CRC32(const QByteArray &data);
    [[nodiscard]] static Crc32Context CRC32(Crc32Context crc, const QByteArray &data);
    [[nodiscard]] static QByteArray Hash1(const QByteArray &data);
    [[nodiscard]] static QByteArray Hash2(const QByteArray &data);
    // Hash1 and Hash2 of a password's local 8-bit bytes; no copy of the bytes
    // or of the hashes' inner states is left behind.
    [[nodiscard]] static QByteArray passwordHash1(const QString &password);
    [[nodiscard]] static QByteArray passwordHash2(const QString &password);
    // True when hash1 is Hash1 of the password (its local 8-bit bytes); the
    // comparison takes the same time wherever the bytes differ.
    [[nodiscard]] static bool isHash1Of(const QString &password, const QByteArray &hash1);
    [[nodiscard]] static QByteArray md5(const QByteArray &data);
    [[nodiscard]] static QByteArray Hash_text(const QByteArray &data);
    [[nodiscard]] static QByteArray digest(const QByteArray &data);
    [[nodiscard]] static QString hashToText(const QByteArray &bytes);
    [[nodiscard]] static QByteArray textToHash(const QByteArray &text);

    // Random keys. strong: raw random bytes; weak: characters of the
    // 62-letter alphabet (session ids, one-time codes). Both come from the
    // cryptographic generator.
    [[nodiscard]] static QByteArray genKey(int length, bool strong);
    [[nodiscard]] static QByteArray generateKey(int length);
    [[nodiscard]] static QByteArray generateDialogKey();

    // Encrypted blob.
    [[nodiscard]] static QByteArray encrypt(const QByteArray &data, const QByteArray &key,
                                            EncryptionType type, PaddingType padding);
    [[nodiscard]] static QByteArray decrypt(const QByteArray &blob, const QByteArray &key);
    [[nodiscard]] static QByteArray Encrypt_1(QByteArray &frame, const QByteArray &key, PaddingType padding);
    [[nodiscard]] static QByteArray Decrypt_1(const QByteArray &ciphertext, const QByteArray &key,
                                              bool keepPadding);
    static void makePaddingPKCS7(QByteArray &data);
    static void makePaddingLegacy(QByteArray &data);
    [[nodiscard]] static QByteArray removePadding16(const QByteArray &data);

    // Streamed blob.
    [[nodiscard]] static QByteArray encrypt_chunk(QByteArray &chunk, const QByteArray &key,
                                                  EncryptionType type, PaddingType padding);
    [[nodiscard]] static QByteArray Encrypt_1_mem_opimized(QByteArray &chunk, const QByteArray &key,
                                                           PaddingType padding);
    [[nodiscard]] static bool encrypt_mem_opimized(QByteArray &data, const QByteArray &key,
                                                   EncryptionType type, QByteArray &out);
    [[nodiscard]] static bool decrypt(QIODevice *in, QIODevice *out, const QByteArray &key);

    // RSA key pairs and key wrapping.
    // Makes the user's key pair on a worker thread and emits sgSaveUserKeys
    // on this object's thread; when anything fails it emits
    // sgUserKeysFailed and nothing goes to the server.
    void generateKeys();
    // A fresh call pair (public PEM, private PEM), both empty on failure.
    // Blocking; meant for worker threads.
    [[nodiscard]] static std::pair<QByteArray, QByteArray> generateRsaKeys();
    [[nodiscard]] static QByteArray RSA_Encrypt(const QByteArray &data, const QByteArray &publicKey);
    // Wrapping keeps each public key decoded (a bounded number, by the
    // SHA-256 of its text); unwrapping with a call pair keeps nothing.
    [[nodiscard]] static QByteArray RSA_Decrypt(const QByteArray &data, const QByteArray &privateKey);
    // RSA-PSS (SHA-256) signature of data with a private key (PEM); empty on failure.
    [[nodiscard]] static QByteArray signPss(const QByteArray &data, const QByteArray &privateKey);
    // True when signature is an RSA-PSS (SHA-256) signature of data by publicKey (PEM).
    [[nodiscard]] static bool verifyPss(const QByteArray &data, const QByteArray &signature,
                                        const QByteArray &publicKey);
    // Frees every decoded key: the public keys and the session's private
    // key. Run when the session's key goes (sign-out, another account) and
    // by the destructor.
    static void forgetDecodedKeys();
    // How many decoded keys are held.
    [[nodiscard]] static int decodedKeyCount();
    [[nodiscard]] bool decryptPrivateKey(const QByteArray &stored, QByteArray *out) const;
    // Wraps a group key for another user with the public key of that user's
    // record (Base64); empty when the contact's keys do not allow it
    // (ContactKeys::trust: a changed key not yet seen, a key held aside for
    // a verified contact, no key).
    [[nodiscard]] QByteArray encodeGroupKey(ZK_User *user, const QByteArray &key);
    // What ContactKeys::trust says about the key of the user's record.
    [[nodiscard]] ContactKeys::Trust keyTrust(ZK_User *user);
    // The SubjectPublicKeyInfo DER of a public key (SPKI or PKCS#1 PEM);
    // empty when it does not read.
    [[nodiscard]] static QByteArray publicKeyDer(const QByteArray &publicKey);
    // The security code of the signed-in user and the contact userId with
    // the contact's key theirKey (PEM): 60 digits, empty without the own
    // private key or a readable key.
    // A code is computed once for the same two keys and then remembered.
    [[nodiscard]] QString securityCode(int userId, const QByteArray &theirKey) const;
    // securityCode when it needs no computing (computed before for the same
    // two keys, or none for want of a key); nothing otherwise.
    [[nodiscard]] std::optional<QString> knownSecurityCode(int userId, const QByteArray &theirKey) const;
    // securityCode computed on a worker (its iterated hash takes
    // milliseconds): done gets it on this object's thread, unless context
    // was destroyed first. Requests are served in the order given; one for
    // a code still being computed gets it with the request before it.
    void securityCodeLater(int userId, const QByteArray &theirKey, QObject *context,
                           std::function<void(const QString &code)> done);
    // Computes the code on the worker, to be remembered for whoever asks for
    // it next (a call with that person shows it with its window); nothing
    // when it is known or already being computed.
    void securityCodeAhead(int userId, const QByteArray &theirKey);
    // The remembered keys of the account's contacts and what the user did
    // about them; every key an answer or a contact object names passes it.
    [[nodiscard]] ContactKeys *contactKeys() const { return m_contactKeys; }
    // Checks the key of every contact and chat-only user of the store (after
    // a "contact_list").
    void takeContactKeys();
    // Sets the user's public key from an answer or a contact object; the
    // signed-in user's own record never takes one (a different one is
    // logged). Every key passes ContactKeys::check. True when set.
    bool takePublicKey(ZK_User *user, const QByteArray &publicKey);
    [[nodiscard]] QByteArray decodeGroupKey(const QByteArray &wrapped) const;
    // How many keys decodeGroupKey has unwrapped (RSA private operations).
    [[nodiscard]] int groupKeyUnwraps() const { return m_groupKeyUnwraps.load(); }
    // decodeGroupKey for each of wrapped (Base64 text), one RSA private
    // operation each, on the service's unwrapping worker: done gets the keys
    // in the same order (empty where one does not unwrap) on this object's
    // thread. done is dropped when context is destroyed first, or when the
    // session's private key changed meanwhile. One worker, first come first
    // served: the GUI never waits, and batches finish in the order given.
    void decodeGroupKeys(const QVector<QByteArray> &wrapped, QObject *context,
                         std::function<void(const QVector<QByteArray> &keys)> done);
    // The signed-in user's public key (PKCS#1 PEM), derived from the
    // session's private key; empty without one. Keys for the user are
    // wrapped with this, never with a key the server names.
    [[nodiscard]] QByteArray ownPublicKey() const;
    // True when publicKey (SPKI or PKCS#1 PEM) is the half of the session's private key.
    [[nodiscard]] bool isOwnPublicKey(const QByteArray &publicKey) const;
    // Wraps a group key for the signed-in user (Base64); empty without a private key.
    [[nodiscard]] QByteArray encodeOwnGroupKey(const QByteArray &key) const;

    // Key requests. Each stores done under a new task id and emits one
    // request signal; the answer stores the keys and then runs done. When a
    // context is given, done is dropped if the context is destroyed before
    // the answer arrives. A request still unanswered when the link signs in
    // again is asked once more (linkSignedIn); done runs once, on whichever
    // answer comes first. A sign-out or another account's sign-in drops
    // whatever still waits (forgetRequests).
    //
    // Answers only add: a key version held with a valid key is never
    // replaced or dropped (ZKBaseChat::mergeGroupKeys), and a public key an
    // answer names for the signed-in user is never taken. A "group_key"
    // counts only as the answer to a request still waiting, and only for the
    // conversation that request asked about: anything else (a push nobody
    // asked for, an answer naming another dialog or chat) adds nothing, runs
    // nothing and is logged. Keys handed over by members arrive as events of
    // their own ("gk_sent", "chat_gk_sent"), not here.
    //
    // A dialog the server holds no usable key for gets a new one, which is
    // used only once the server has it: it is saved, the dialog's keys are
    // asked for again, and the requests of the dialog wait for that answer.
    // If it carries our key, that is held; if it carries the other person's
    // key for the dialog instead, that one is (ours encrypted nothing).
    void getPublicKey(ZK_User *user, std::function<void()> done, QObject *context = nullptr);
    void getPublicKeys(const QVector<int> &userIds, std::function<void()> done, QObject *context = nullptr);
    void getGroupKey(ZK_User *user, std::function<void()> done, QObject *context = nullptr);
    void getChatKey(ZK_Chat *chat, std::function<void()> done, QObject *context = nullptr);
    // The same for work nobody waits on (the history walk): the answer's keys
    // are unwrapped on the unwrapping worker, and done runs once they are
    // held. Answers are still taken in the order they came.
    void getGroupKeyInBackground(ZK_User *user, std::function<void()> done, QObject *context = nullptr);
    void getChatKeyInBackground(ZK_Chat *chat, std::function<void()> done, QObject *context = nullptr);
    // A new dialog key, wrapped for the signed-in user and for userId and
    // sent with sgSaveNewGroupKey; empty (and nothing sent) when the key
    // cannot be wrapped for the signed-in user.
    QByteArray groupKeyNew(int userId);
    // True while a new key of the dialog with userId waits for the server.
    [[nodiscard]] bool awaitsNewDialogKey(int userId) const;

    // Which key versions the client writes under. A version counts as
    // vouched for when this client made the key itself (noteOwnKey) or a
    // member vouched for it in the conversation (ZKBaseChat::vouchForKey);
    // keys that arrived any other way (key answers, hand-overs, a chat
    // update) are for reading only. With the layer off (setVouching(false))
    // the newest version is written under and texts are neither signed nor
    // checked, as clients without it do. The program's own service
    // (getInstance) has it on from its start; a bare service starts with it
    // off.
    struct WriteKey
    {
        QByteArray key;
        int version = -1;
        [[nodiscard]] bool isValid() const { return !key.isEmpty(); }
    };
    enum class WriteKeyState {
        Ready, // writeKey() gives a key
        NoKeys, // nothing held yet: ask for the conversation's keys
        MakeOwn, // makeWriteKey() makes one of its own
        NotOwner, // a group chat's member cannot make a version, and none is vouched for
    };
    void setVouching(bool on) { m_vouching = on; }
    [[nodiscard]] bool vouching() const { return m_vouching; }
    [[nodiscard]] static QByteArray keyDigest(const QByteArray &key);
    // Notes a key this client made (for the session).
    void noteOwnKey(const QByteArray &key);
    [[nodiscard]] bool isOwnKey(const QByteArray &key) const;
    // True when the key held under version may be written under.
    [[nodiscard]] bool mayWriteUnder(const ZKBaseChat *conversation, int version) const;
    // The newest version when it may be written under; for a group chat the
    // user does not own, else the newest vouched version. Invalid otherwise.
    [[nodiscard]] WriteKey writeKey(const ZKBaseChat *conversation) const;
    [[nodiscard]] WriteKeyState writeKeyState(const ZKBaseChat *conversation) const;
    // Makes a key version of the client's own for the conversation: a
    // dialog's key saved for both sides, or a chat the user owns saved with
    // a new key for every member (wrapped through ContactKeys::trust). done
    // gets true once writeKey() gives it, false when the server did not
    // take it or a member's key cannot be wrapped; it is dropped when
    // context goes first.
    void makeWriteKey(ZKBaseChat *conversation, QObject *context, std::function<void(bool made)> done);
    // Seals the pieces of a text under key (from writeKey) on the signing
    // worker: each piece's UTF-8 bytes up to a zero, then, with the layer
    // on, a zero byte and its signed block (SignedBlock). done gets the
    // Base64 texts in the same order on this object's thread; it is dropped
    // when context goes first. A block that cannot be made (no private key
    // in this session) leaves the piece unsigned, as an older client's.
    void sealTexts(const ZKBaseChat *conversation, bool groupChat, const QStringList &pieces,
                   const WriteKey &key, QObject *context,
                   std::function<void(const QStringList &sealed)> done);
    // The signed block of one piece (pure: any thread); empty when it cannot be made.
    [[nodiscard]] static QByteArray signedBlockOf(const QByteArray &visible, int sender,
                                                  const QString &conversation, const WriteKey &key,
                                                  const QByteArray &privateKey);
    // The contact store the service works with.
    [[nodiscard]] ContactList *contactList();

    // Only the versions of keys that may be written under (what a hand-over carries).
    [[nodiscard]] ZKBaseChat::KeyTable writableVersions(const ZKBaseChat *conversation) const;

    // Task ids are never reused: a late answer to a request asked twice
    // cannot run another request's task.
    int postTask(std::function<void()> task, QObject *context = nullptr);
    void runTask(int taskId);
    [[nodiscard]] int nextTaskId() const;
    [[nodiscard]] bool hasTask(int taskId) const;

public Q_SLOTS:
    void gotPublicKey(QJsonObject *message);
    void gotPublicKeys(QJsonObject *message);
    void gotGroupKey(QJsonObject *message);
    // The link is signed in (again): whatever was asked on an earlier link
    // (or while there was none) and is still unanswered is asked once more,
    // under its own task id.
    void linkSignedIn();
    // The session the waiting requests belong to is over (sign-out, or
    // another account or server signs in): every request still waiting is
    // dropped with its callback, neither asked again nor run, and new dialog
    // keys that wait for the server go too (they were made for that account).
    void forgetRequests();

Q_SIGNALS:
    void sgGetPublicKey(int userId, int taskId);
    void sgGetPublicKeys(QVector<int> userIds, int taskId);
    void sgGetGroupKey(int userId, int taskId);
    void sgGetChatKey(int chatId, int taskId);
    void sgSaveNewGroupKey(int user_id, QByteArray my_group_key, QByteArray user_group_key);
    // A chat the user owns saved again with a new key version of the client's own.
    void sgSaveChatKey(int chatId, QString name, QByteArray icon, QMap<ZKModelAbstract *, QByteArray> keys);
    void sgSaveUserKeys(QByteArray public_key, QByteArray private_key);
    void sgUserKeysFailed();
    void sgReLogin();
    // A text shown as an older client's while its writer's key was not
    // held was checked once the key came, and is not authentic.
    void textFoundNotAuthentic(ZKBaseChat *conversation, int messageId);

private:
    // What a task asked the server for; None for a task that is not asked
    // itself (a plain postTask, or one waiting for a new dialog key).
    struct Request
    {
        enum class Kind { None, PublicKey, PublicKeys, GroupKey, ChatKey };
        Kind kind = Kind::None;
        int id = 0; // the user or chat
        QVector<int> userIds; // PublicKeys
        bool inBackground = false; // its keys are unwrapped off this thread

        // True when a "group_key" naming the dialog with userId (0: the chat
        // chatId) is what this request asked for.
        [[nodiscard]] bool asksGroupKeysOf(int userId, int chatId) const
        {
            if (kind == Kind::GroupKey)
                return userId != 0 && userId == id;
            return kind == Kind::ChatKey && userId == 0 && chatId != 0 && chatId == id;
        }
    };

    struct Task
    {
        std::function<void()> run;
        QPointer<QObject> context;
        bool guarded = false;
        Request request;
    };

    // A new dialog key the server has not confirmed yet: the wrapped copies
    // that were saved, on which link, the request asked after the save, and
    // the tasks of the dialog waiting for it.
    struct NewDialogKey
    {
        QByteArray key;
        QByteArray mine;
        QByteArray theirs;
        int savedOnLink = 0;
        int confirmTask = 0;
        QVector<int> waiting;
    };

    ContactList *contacts();
    // Stores done under a new task id and emits signal(record id, task id).
    void requestFor(const ZKModelAbstract *record, Request::Kind kind, std::function<void()> done,
                    QObject *context, bool inBackground = false);
    // The task a "group_key" answer names, when it still waits for that answer.
    std::map<int, Task>::iterator taskAnswered(const QJsonObject &message);
    // Takes a "group_key" answer: its keys unwrapped here, or given
    // unwrapped already (by member of "group_keys").
    void takeGroupKeys(const QJsonObject &message, const QHash<QString, QByteArray> *unwrapped);
    // Unwraps the answer's keys on the unwrapping worker, then takes it.
    void takeGroupKeysLater(const QJsonObject &message);
    // decodeGroupKey for each of wrapped on the unwrapping worker; done always
    // gets the keys (empty where one does not unwrap) on this object's thread.
    void unwrapOnWorker(const QVector<QByteArray> &wrapped,
                        std::function<void(const QVector<QByteArray> &keys)> done);
    int postRequest(const Request &request, std::function<void()> done, QObject *context);
    // Emits the request signal of the task.
    void ask(int taskId);
    // The dialog part of a "group_key" answer for userId. True when the
    // task taskId now waits for a new dialog key; otherwise the caller runs it.
    bool settleDialogKey(ZK_User *other, bool usable, const QJsonObject &message, int taskId);
    // A new dialog key and its copies for the signed-in user and for
    // userId; false (and nothing made) without the user's own key.
    bool makeDialogKey(int userId, NewDialogKey *made);
    // Saves the new key of the dialog on this link and asks for the
    // dialog's keys after it.
    void saveNewDialogKey(int userId, NewDialogKey &pending);
    // Ends the wait for a new dialog key and runs the tasks that waited.
    void endNewDialogKey(int userId);

    // Own id and public key, the contact's id and public key.
    using SecurityCodeKeys = std::tuple<int, QByteArray, int, QByteArray>;
    // The code of keys, computed (pure: any thread).
    static QString securityCodeOf(const SecurityCodeKeys &keys);
    void rememberSecurityCode(const SecurityCodeKeys &keys, const QString &code) const;
    // Starts computing the code of keys on the worker unless it is being
    // computed already; done (if any) gets it while context lives.
    void computeSecurityCode(const SecurityCodeKeys &keys, QObject *context,
                             std::function<void(const QString &code)> done);

    std::map<int, Task> m_tasks;
    int m_lastTaskId = 0;
    // Counts sign-ins of the link.
    int m_linkSerial = 0;
    std::map<int, NewDialogKey> m_newDialogKeys; // by the other user's id
    // "group_key" answers being unwrapped on the worker; while there are any,
    // every later answer goes the same way, so that they are taken in order.
    int m_answersUnwrapping = 0;
    // Counts sessions: an answer unwrapped for an earlier one is dropped.
    int m_sessionSerial = 0;
    QSet<QByteArray> m_ownKeys; // digests of keys this client made
    mutable std::atomic<int> m_groupKeyUnwraps {0};
    // A key answer's copy for version of the dialog with userId or the
    // chat chatId, unwrapped unless it is a copy that gave heldKey before.
    QByteArray unwrapAnswerCopy(int userId, int chatId, int version, const QByteArray &copy,
                                const QByteArray &heldKey);
    // Notes that copy, unwrapped, gave heldKey, the key now held for that version.
    void rememberAnswerCopy(int userId, int chatId, int version, const QByteArray &copy,
                            const QByteArray &heldKey);

    bool m_vouching = false;
    bool ownsChat(const ZK_Chat *chat) const;
    void makeChatWriteKey(ZK_Chat *chat, QObject *context, std::function<void(bool made)> done,
                          bool keysAsked = false);
    QuorvelSettings::Parameters *m_parameters = nullptr;
    ContactList *m_contacts = nullptr;
    ContactKeys *m_contactKeys = nullptr; // a child
    std::unique_ptr<QThreadPool> m_keyPool;
    std::unique_ptr<QThreadPool> m_unwrapPool;
    std::unique_ptr<QThreadPool> m_codePool;
    std::unique_ptr<QThreadPool> m_signPool;
    std::unique_ptr<TextAuthenticity> m_authenticity;
    // Copies of held keys that key answers carried and that gave the held key.
    std::unique_ptr<QuorvelCrypto::CheckedKeyCopies> m_checkedCopies;
    // The store that reads texts with m_authenticity.
    QPointer<ContactList> m_verifiedStore;
    void lendVerifier(ContactList *store);
    mutable std::map<SecurityCodeKeys, QString> m_securityCodes;
    // Codes being computed, with whoever waits for each.
    struct CodeWaiter
    {
        QPointer<QObject> context;
        std::function<void(const QString &code)> done;
    };
    std::map<SecurityCodeKeys, std::vector<CodeWaiter>> m_codesComputed;
};
