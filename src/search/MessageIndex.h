#pragma once

#include "IndexKeys.h"
#include "SearchQuery.h"
#include "SearchTypes.h"
#include "WordStemmer.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class SqliteStatement;
struct sqlite3;

// The encrypted message index of one account, in one SQLite file: message
// texts sealed with AES-256-GCM, their words as keyed terms in a contentless
// FTS5 table, conversations and message ids only in keyed form. docs/SEARCH.md
// says what is stored and what that leaks.
//
// Opening takes two steps, because the master key is stored wrapped with the
// account's RSA key and only the crypto service can unwrap it: open() reads
// the file and hands back the wrapped key (none for a new index); then
// unlock() with the unwrapped master key, or initialise() with a new one and
// its wrapped form. Until then nothing is read or written.
//
// Damage: any SQLITE_CORRUPT or SQLITE_NOTADB, a sealed row whose tag fails,
// an FTS row without its message, sets isDamaged(); the owner then closes the
// index, removes its files and builds it again.
//
// Not thread-safe: one thread opens, uses and closes it.
class MessageIndex
{
public:
    enum class Status { Ok, NoKey, WrongKey, Outdated, Damaged, Failed };

    // A query's answer: the hits, newest first, and where to go on.
    struct Page
    {
        QVector<SearchHit> hits;
        bool more = false; // candidates were left: ask again with before = nextBefore
        qint64 nextBefore = 0;
    };

    static constexpr qint64 kNewest = std::numeric_limits<qint64>::max();
    // Candidates a query checks on their texts before it answers with what it has.
    static constexpr int kDefaultBudget = 4000;
    // References of messages added since the last move to the large table.
    static constexpr int kRecentReferences = 32000;

    MessageIndex();
    ~MessageIndex();
    MessageIndex(const MessageIndex &) = delete;
    MessageIndex &operator=(const MessageIndex &) = delete;

    // Opens (creating when missing) the file and its tables. Ok: a wrapped key
    // is stored (wrappedKey()); NoKey: the index is new; Outdated: an index
    // of another format, to be deleted and built again (nothing is changed
    // in it); Damaged: the file is no index of ours; Failed: it cannot be
    // opened (a folder, no rights).
    Status open(const QString &path);
    QByteArray wrappedKey() const { return m_wrappedKey; }
    // A new index: its master key and that key wrapped for the account.
    Status initialise(const QByteArray &masterKey, const QByteArray &wrappedKey);
    // An index with a stored key: WrongKey when masterKey is not its key.
    Status unlock(const QByteArray &masterKey);
    bool isOpen() const { return m_database != nullptr; }
    bool isUnlocked() const { return m_keys.isReady(); }
    // Closes the file and wipes every key and the term cache.
    void close();
    // Hands the pages SQLite keeps in memory back (the next reads come from
    // the file); for a quiet moment.
    void releaseMemory();
    bool isDamaged() const { return m_damaged; }
    // Deletes the file with its journal files; false when one remains.
    static bool removeFiles(const QString &path);

    // A batch of changes is one transaction; without one each change is its own.
    bool begin();
    bool commit();
    void rollback();

    // False when the message is held already or could not be stored.
    bool add(const IndexedMessage &message);
    // False when it was not held.
    bool remove(const ConversationRef &conversation, int messageId);
    // Every message of the conversation leaves; returns how many.
    int removeConversation(const ConversationRef &conversation);
    // The ids of the conversation's messages held (decrypts each row).
    QVector<int> messageIds(const ConversationRef &conversation);
    std::optional<IndexedMessage> message(const ConversationRef &conversation, int messageId);
    int messageCount() const { return m_messageCount; }

    // Bytes the owner keeps with a conversation (sealed like the messages).
    QByteArray conversationState(const ConversationRef &conversation) const;
    bool setConversationState(const ConversationRef &conversation, const QByteArray &state);
    QVector<ConversationRef> conversations() const { return m_conversations.keys().toVector(); }

    // The messages matching the query in scope, newest first, older than
    // before (a row position from an earlier page), at most limit of them;
    // at most budget candidates are checked on their texts.
    Page search(const SearchQuery &query, const SearchScope &scope, int limit, qint64 before = kNewest,
                int budget = kDefaultBudget);

    // The stemmer of this index's thread, for parsing queries.
    WordStemmer &stemmer() { return m_stemmer; }

private:
    struct Statements;
    struct Conversation
    {
        quint32 tag = 0;
        QByteArray state;
    };

    bool exec(const char *sql);
    // Notes damage; true for SQLITE_OK, SQLITE_ROW and SQLITE_DONE.
    bool check(int code, const char *what);
    // The format the file says it has; empty for a new file, nothing on error.
    std::optional<QByteArray> storedFormat();
    bool readMeta();
    bool prepareStatements();
    // Reads the message count and the references not yet settled.
    bool count();
    // Moves the recent references to the settled ones.
    bool settleReferences();
    bool loadConversations();
    // The conversation's tag, made (and stored) when create is true; 0 otherwise.
    quint32 tagOf(const ConversationRef &conversation, bool create);
    qint64 referenceOf(quint32 tag, int messageId);
    qint64 freeRow(qint64 time);
    bool isHeld(qint64 reference);
    // Seals a message not held yet and stores its reference; its row and
    // terms wait in m_pending.
    bool store(const IndexedMessage &message, quint32 tag, qint64 reference);
    // Writes the batch's waiting rows and terms, oldest row first.
    bool writePending();
    // Writes them when there are any: before the rows or terms are read.
    bool readable() { return m_pending.empty() || writePending(); }
    quint64 conversationToken(quint32 tag);
    // The message's terms as FTS5 is given them; valid until the next call.
    const QByteArray &termsOf(const IndexedMessage &message, quint32 tag);
    // A word's terms (in m_wordTokens) and the values of its sides as a
    // neighbour.
    struct WordEntry
    {
        quint32 firstChar = 0; // in m_wordChars
        quint32 length = 0;
        quint32 firstToken = 0;
        quint32 tokenCount = 0;
        std::array<quint64, 2> sides {};
        int sideCount = 0;
        bool isShort = false;
    };
    static int bucketOf(quint64 side) { return int(side % WordTerms::kPairBuckets); }
    // The entry of a folded word in m_words, made when new.
    int wordEntry(const QString &folded);
    void forgetWords();
    QStringView wordOf(const WordEntry &entry) const
    {
        return QStringView(m_wordChars.data() + entry.firstChar, qsizetype(entry.length));
    }
    bool isWordOf(const WordEntry &entry, const QString &folded) const
    {
        return int(entry.length) == folded.size()
            && memcmp(m_wordChars.data() + entry.firstChar, folded.constData(), entry.length * sizeof(QChar))
            == 0;
    }
    // A term's keyed value, remembered (key: the kind, then the text).
    quint64 termToken(WordTerms::Kind kind, const QString &text);
    quint64 pairToken(quint64 firstSide, quint64 secondSide);
    quint64 bucketPairToken(quint64 firstSide, quint64 secondSide);
    // The terms two neighbouring words of a phrase have one of; empty when
    // the index keeps none that every match has.
    QByteArray pairGroup(const SearchQuery::Word &first, const SearchQuery::Word &second);
    QByteArray matchExpression(const SearchQuery &query, const SearchScope &scope);
    // The sealed row's message; nothing (and damage noted) when it does not open.
    std::optional<IndexedMessage> openRow(qint64 reference, const QByteArray &box);
    bool dropRow(qint64 row, qint64 reference, const QByteArray &box);

    sqlite3 *m_database = nullptr;
    std::unique_ptr<Statements> m_statements;
    IndexKeys m_keys;
    WordStemmer m_stemmer;
    QByteArray m_wrappedKey;
    QByteArray m_storedCheck;
    QHash<ConversationRef, Conversation> m_conversations;
    QHash<quint32, ConversationRef> m_byTag;
    quint32 m_nextTag = 1;
    // The words seen, found through m_wordSlots (open addressing: the word's
    // hash and its entry, -1 for an empty slot), emptied when full.
    std::vector<WordEntry> m_words;
    std::vector<QChar> m_wordChars;
    std::vector<quint64> m_wordTokens;
    struct WordSlot
    {
        uint hash = 0;
        int entry = -1;
    };
    std::vector<WordSlot> m_wordSlots;
    QString m_foldedScratch;
    QByteArray m_termsText;
    // The pair terms made, by their sides' values: open addressing (an empty
    // slot has value 0), doubled when three quarters full up to a cap, then
    // emptied; cheaper per neighbour than a hash of nodes.
    struct PairSlot
    {
        quint64 first = 0;
        quint64 second = 0;
        quint64 value = 0;
    };
    std::vector<PairSlot> m_pairSlots;
    int m_pairsHeld = 0;
    QHash<QString, quint64> m_termCache;
    std::vector<quint64> m_bucketPairs; // 0: not made yet
    QHash<quint32, quint64> m_conversationTokens;
    std::vector<quint64> m_tokenScratch;
    // The batch's new messages, written at its end in row order: the walk
    // hands pages (and their messages) newest first, and FTS5 writes out
    // what it holds whenever a row comes below the one before, as a table
    // given rows from the top down leaves its pages half full.
    struct PendingMessage
    {
        qint64 row = 0; // the first of its second; another when that is taken
        qint64 reference = 0;
        int boxOffset = 0; // in m_pendingBytes
        int boxSize = 0;
        int termsOffset = 0;
        int termsSize = 0;
    };
    std::vector<PendingMessage> m_pending;
    QByteArray m_pendingBytes;
    int m_messageCount = 0;
    int m_recentReferences = 0;
    bool m_damaged = false;
    bool m_inBatch = false;
    // Waiting messages of this batch were not written: it cannot be committed.
    bool m_pendingLost = false;
};
