/*
 * Keeps messages in an SQLite file where both the text and the search terms are unreadable without
 * the master key. A message goes in as a sealed box in body, a keyed reference to its row, and a
 * line of keyed tokens in an FTS5 table that share its row number. Search turns a query into the
 * same tokens, takes candidate rows newest first, then opens and matches each. The order of calls
 * is open, then initialise or unlock, then reads and batches. Added messages wait in memory until
 * writePending or commit, and a rollback reloads the state held in memory.
 */
#include "MessageIndex.h"

#include "CompactText.h"
#include "MessageMatcher.h"
#include "SearchQuery.h"
#include "SearchText.h"
#include "SqliteStatement.h"
#include "search_logging.h"

#include <QFile>

#include <openssl/crypto.h>

#include <algorithm>
#include <vector>

namespace {

// 2: the keyed references in two tables of their own instead of a unique
// index of the body. 3: a term for every two neighbouring words. 4: terms of
// 40 bits, pages of 16 KiB. 5: a word's 4- and 5-letter beginnings as one
// term (the first four letters and the class of the fifth).
constexpr int kFormat = 5;
// First byte of every record. fromRecord refuses any other value, so a change to the layout in
// record needs a new number here and a way to read or rebuild what is stored.
constexpr int kRecordVersion = 1;
// Row numbers are the time in seconds times this, plus a slot.
constexpr qint64 kSlotsPerSecond = 32;
// Times are clamped to this before they are multiplied into row numbers: 2^40 seconds times 32
// slots is 2^45, far inside 64 bits.
constexpr qint64 kLatestTime = qint64(1) << 40;
// Limit of the word cache and of the term cache, each counted on its own. A cache that reaches it
// is emptied whole instead of dropping single entries.
constexpr int kTokenCacheSize = 200000;
// Has to be a power of two, since wordEntry finds a slot with the mask size - 1 and grows the
// table by doubling.
constexpr size_t kFirstWordSlots = size_t(1) << 12;
// Slots of the pair terms' table: its first size and the most it grows to.
constexpr size_t kFirstPairSlots = size_t(1) << 12;
// At this size the table is no longer doubled but emptied and filled anew. A power of two as well,
// for the mask in pairToken.
constexpr size_t kMostPairSlots = size_t(1) << 18;
// Rows that one run of the candidates query gives. A run with fewer tells search that the list has
// ended.
constexpr int kCandidateChunk = 256;
// New messages that wait for the batch's end at most; past it they are
// written in between.
constexpr size_t kMostPending = 4000;

// Writes seven bits a byte, lowest first, with the high bit set on each byte but the last. 300
// becomes 0xac 0x02: its low seven bits are 0x2c, marked with 0x80, and 2 is left over. Zero still
// takes one byte because the loop tests at its end.
void appendNumber(QByteArray &bytes, quint64 value)
{
    do {
        const auto low = static_cast<char>(value & 0x7f);
        value >>= 7;
        bytes.append(value ? char(low | 0x80) : low);
    } while (value);
}

// Reads what appendNumber wrote and leaves at on the byte after it. False when the bytes end
// inside a number or ten bytes pass without a last one; at has moved by then, so the caller has to
// give up on the whole record.
bool readNumber(const QByteArray &bytes, int &at, quint64 *value)
{
    *value = 0;
    for (int shift = 0; at < bytes.size() && shift < 64; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes.at(at++));
        *value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// The reference as eight bytes, lowest first whatever the machine's byte order, so an index file
// reads the same elsewhere. Sealed with a message as its associated bytes, it ties the box to its
// reference: a box put beside another reference does not open.
QByteArray referenceBytes(qint64 reference)
{
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(quint64(reference) >> (8 * i));
    return bytes;
}

// Ties a conversation's data to its tag, so data moved to another row fails to open. With its
// prefix it is longer than the eight bytes of referenceBytes, so a message's box cannot pass for a
// conversation's either.
QByteArray conversationAssociated(quint32 tag)
{
    return QByteArray("conversation:") + QByteArray::number(tag);
}

// Lays out the plain bytes of a message: version, kind, four numbers, then the text up to the end,
// which therefore needs no length. fromRecord reads the fields in this same order.
QByteArray record(const IndexedMessage &message)
{
    QByteArray plain;
    // The numbers (at most 30 bytes) and the text, mostly one byte a letter.
    plain.reserve(32 + message.text.size() + 8);
    plain.append(char(kRecordVersion));
    plain.append(char(message.conversation.kind));
    // The ids pass through quint32 so that a negative one stays short: -1 becomes 4294967295 and
    // takes five bytes, where widening it to 64 bits with its sign would take ten.
    appendNumber(plain, quint32(message.conversation.id));
    appendNumber(plain, quint32(message.messageId));
    appendNumber(plain, quint32(message.authorId));
    // Clamped the same way as the row number in store, so the stored time and the row's place
    // agree. A negative time becomes 0.
    appendNumber(plain, quint64(qBound<qint64>(0, message.time, kLatestTime)));
    CompactText::appendEncoded(message.text, plain);
    return plain;
}

// The inverse of record. It gives nothing for another version, a kind other than the two known, a
// number cut short or a text that does not decode; openRow treats each of these as damage.
std::optional<IndexedMessage> fromRecord(const QByteArray &plain)
{
    if (plain.size() < 2 || plain.at(0) != char(kRecordVersion))
        return std::nullopt;
    IndexedMessage message;
    const auto kind = static_cast<ConversationRef::Kind>(plain.at(1));
    if (kind != ConversationRef::Kind::Dialog && kind != ConversationRef::Kind::Chat)
        return std::nullopt;
    message.conversation.kind = kind;
    int at = 2;
    quint64 conversation = 0;
    quint64 id = 0;
    quint64 author = 0;
    quint64 time = 0;
    if (!readNumber(plain, at, &conversation) || !readNumber(plain, at, &id)
        || !readNumber(plain, at, &author) || !readNumber(plain, at, &time))
        return std::nullopt;
    // Narrowing to int brings back the sign that quint32 took away: 4294967295 is -1 again.
    message.conversation.id = int(conversation);
    message.messageId = int(id);
    message.authorId = int(author);
    message.time = qint64(time);
    // After the four numbers at stands on the first byte of the text.
    std::optional<QString> text = CompactText::decode(plain.mid(at));
    if (!text)
        return std::nullopt;
    message.text = std::move(*text);
    return message;
}

} // namespace

// The statements that the index runs again and again, compiled once by prepareStatements. They
// belong to the open connection, so close destroys them before it closes the database.
struct MessageIndex::Statements
{
    // Takes a reference and gives the row and its box. The reference can be in either of the two
    // tables, so both are asked.
    SqliteStatement findReference;
    // Asks the two reference tables alone and leaves body unread, which keeps the duplicate check
    // of every add cheap.
    SqliteStatement isHeld;
    SqliteStatement insertReference;
    // Changes recent_ref only, so a row has to get its final number before its reference is
    // settled.
    SqliteStatement moveReference;
    SqliteStatement deleteRecentReference;
    SqliteStatement deleteSettledReference;
    SqliteStatement findRow;
    SqliteStatement lastInSecond;
    SqliteStatement rowsFrom;
    SqliteStatement insertBody;
    SqliteStatement insertTerms;
    // FTS5 keeps no text here (content=''), so a removal has to hand it the row's terms once more.
    SqliteStatement deleteTerms;
    SqliteStatement deleteBody;
    // Finds a conversation by a range of references, which works because the tag is their upper
    // half.
    SqliteStatement conversationRows;
    SqliteStatement storeConversation;
    SqliteStatement candidates;
};

MessageIndex::MessageIndex() = default;

// A batch that is still open is rolled back here, so its messages are lost unless commit was
// called before.
MessageIndex::~MessageIndex()
{
    close();
}

// Turns an SQLite result into success or failure and logs the failures. OK, ROW and DONE all pass,
// so a caller that needs one of them has to compare the code itself. Corruption sets m_damaged,
// which stays set until the next open.
bool MessageIndex::check(int code, const char *what)
{
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return true;
    // The low byte of an extended code is its primary code: 267 (SQLITE_CORRUPT_VTAB) & 0xff is
    // 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        // Damage is logged the first time only, since each later read of the same file would
        // report it again.
        if (!m_damaged)
            qCWarning(lcSearch) << "MessageIndex:" << what
                                << "found the index damaged:" << sqliteFunctions().errstr(code);
        m_damaged = true;
    } else {
        qCWarning(lcSearch) << "MessageIndex:" << what << "failed:" << code << sqliteFunctions().errstr(code)
                            << (m_database ? sqliteFunctions().errmsg(m_database) : "");
    }
    return false;
}

// Runs a statement that takes no values. The error text is freed unread because check gets the
// message from the connection; the SQL itself serves as the label in the log.
bool MessageIndex::exec(const char *sql)
{
    char *error = nullptr;
    const int code = sqliteFunctions().exec(m_database, sql, nullptr, nullptr, &error);
    sqliteFunctions().free(error);
    return check(code, sql);
}

// Opens or creates the file and brings it to the point where a key is needed. NoKey and Ok both
// leave the database open: after NoKey comes initialise, after Ok comes unlock. Every other status
// leaves it closed.
MessageIndex::Status MessageIndex::open(const QString &path)
{
    close();
    // Cleared after close and not before it, because the rollback in close can set the flag for
    // the file that was open until now.
    m_damaged = false;
    if (!SearchIndexModule::functions())
        return Status::Failed;
    // NOMUTEX leaves the connection without a lock of its own, so two threads must not use this
    // object at the same time.
    const int code = sqliteFunctions().open_v2(
        QFile::encodeName(path).constData(), &m_database,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually gives a handle even when opening fails. check reads its message first, then
    // close gives the handle back.
    if (code != SQLITE_OK) {
        check(code, "opening");
        close();
        return Status::Failed;
    }
    // Waits up to two seconds for another connection's lock before a statement fails as busy.
    sqliteFunctions().busy_timeout(m_database, 2000);
    // writePending relies on this: SQLITE_CONSTRAINT_PRIMARYKEY is an extended code, and without
    // them a taken row would come back as plain SQLITE_CONSTRAINT and not be placed again.
    sqliteFunctions().extended_result_codes(m_database, 1);
    // The journal first: it is the first read of the file, where a file
    // that is no database shows. Before it the page size, which counts only
    // for a new file: FTS5's pages of terms fill SQLite's pages (below), and
    // larger ones cost it fewer pages to write and merge.
    const bool made = exec("PRAGMA page_size=16384") && exec("PRAGMA journal_mode=WAL")
        && exec("PRAGMA synchronous=NORMAL") && exec("PRAGMA secure_delete=ON")
        && exec("PRAGMA temp_store=MEMORY")
        && exec("PRAGMA cache_size=-16000")
        // Fewer checkpoints (each writes the pages a second time: one per
        // 16 MB of journal), and a journal cut back after one.
        && exec("PRAGMA wal_autocheckpoint=1000") && exec("PRAGMA journal_size_limit=16777216")
        && exec("CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID");
    // Read before the tables are made, so that an index of another format is left without tables
    // of this one.
    const std::optional<QByteArray> format = made ? storedFormat() : std::nullopt;
    // An empty format is no mismatch: the file is new or no key was ever stored, and the tables
    // are created below.
    if (format && !format->isEmpty() && *format != QByteArray::number(kFormat)) {
        qCInfo(lcSearch) << "MessageIndex: an index of format" << *format << "is to be built again";
        close();
        return Status::Outdated;
    }
    // The body in time order; the keyed references, which land at random
    // places, first in a small table that a batch finds in the cache, moved
    // now and then to the large one in one sorted pass.
    const bool tables = format && exec("BEGIN")
        && exec("CREATE TABLE IF NOT EXISTS conversation(tag INTEGER PRIMARY KEY, data BLOB NOT NULL)")
        && exec("CREATE TABLE IF NOT EXISTS body(row INTEGER PRIMARY KEY, ref INTEGER NOT NULL, "
                "data BLOB NOT NULL)")
        && exec("CREATE TABLE IF NOT EXISTS recent_ref(ref INTEGER PRIMARY KEY, row INTEGER NOT NULL) "
                "WITHOUT ROWID")
        && exec("CREATE TABLE IF NOT EXISTS settled_ref(ref INTEGER PRIMARY KEY, row INTEGER NOT NULL) "
                "WITHOUT ROWID")
        && exec("CREATE VIRTUAL TABLE IF NOT EXISTS terms USING fts5(t, content='', detail=none, "
                "columnsize=0, tokenize='ascii')")
        && exec("COMMIT");
    // A failure between BEGIN and COMMIT needs no ROLLBACK of its own: closing the connection
    // drops the open transaction.
    if (!tables) {
        const bool damaged = m_damaged;
        close();
        m_damaged = damaged;
        return damaged ? Status::Damaged : Status::Failed;
    }
    if (!readMeta() || !prepareStatements()) {
        close();
        m_damaged = true;
        return Status::Damaged;
    }
    // Ok means that a wrapped key is there to be opened, not that the index is unlocked; the keys
    // themselves come with unlock.
    return m_wrappedKey.isEmpty() ? Status::NoKey : Status::Ok;
}

// Has three outcomes that open tells apart: nothing when the read failed, an empty value when no
// format is stored, otherwise the stored format.
std::optional<QByteArray> MessageIndex::storedFormat()
{
    SqliteStatement select;
    if (!check(select.prepare(m_database, "SELECT value FROM meta WHERE name='format'"),
               "reading the header"))
        return std::nullopt;
    const int code = select.step();
    if (code == SQLITE_ROW)
        return select.blob(0);
    if (!check(code, "reading the header"))
        return std::nullopt;
    return QByteArray();
}

// Loads the wrapped key and the check value. An empty table is fine and leaves the key empty,
// which open reports as NoKey. Otherwise all three entries have to be right: initialise writes
// them in one transaction, so a part of them alone means a broken header.
bool MessageIndex::readMeta()
{
    SqliteStatement select;
    if (!check(select.prepare(m_database, "SELECT name, value FROM meta"), "reading the header"))
        return false;
    QHash<QByteArray, QByteArray> meta;
    int code = SQLITE_OK;
    while ((code = select.step()) == SQLITE_ROW)
        meta.insert(select.blob(0), select.blob(1));
    if (!check(code, "reading the header"))
        return false;
    m_wrappedKey.clear();
    m_storedCheck.clear();
    if (meta.isEmpty())
        return true;
    if (meta.value("format") != QByteArray::number(kFormat)) {
        qCWarning(lcSearch) << "MessageIndex: an index of another format" << meta.value("format");
        return false;
    }
    m_wrappedKey = meta.value("key");
    m_storedCheck = meta.value("check");
    return !m_wrappedKey.isEmpty() && m_storedCheck.size() == 16;
}

// Compiles the statements against the tables that open has just made sure of, so it has to run
// after them.
bool MessageIndex::prepareStatements()
{
    auto statements = std::make_unique<Statements>();
    const bool prepared
        = check(statements->findReference.prepare(
                    m_database,
                    "SELECT row, data FROM body WHERE row = (SELECT row FROM recent_ref WHERE ref=?1 "
                    "UNION ALL SELECT row FROM settled_ref WHERE ref=?1 LIMIT 1)"),
                "preparing")
        && check(statements->isHeld.prepare(m_database,
                                            "SELECT 1 FROM recent_ref WHERE ref=?1 "
                                            "UNION ALL SELECT 1 FROM settled_ref WHERE ref=?1"),
                 "preparing")
        && check(statements->insertReference.prepare(m_database,
                                                     "INSERT INTO recent_ref(ref, row) VALUES(?1, ?2)"),
                 "preparing")
        && check(statements->moveReference.prepare(m_database, "UPDATE recent_ref SET row=?2 WHERE ref=?1"),
                 "preparing")
        && check(statements->deleteRecentReference.prepare(m_database, "DELETE FROM recent_ref WHERE ref=?1"),
                 "preparing")
        && check(
              statements->deleteSettledReference.prepare(m_database, "DELETE FROM settled_ref WHERE ref=?1"),
              "preparing")
        && check(statements->findRow.prepare(m_database, "SELECT ref, data FROM body WHERE row=?1"),
                 "preparing")
        && check(statements->lastInSecond.prepare(m_database,
                                                  "SELECT max(row) FROM body WHERE row BETWEEN ?1 AND ?2"),
                 "preparing")
        && check(statements->rowsFrom.prepare(m_database,
                                              "SELECT row FROM body WHERE row >= ?1 ORDER BY row LIMIT 256"),
                 "preparing")
        && check(statements->insertBody.prepare(m_database,
                                                "INSERT INTO body(row, ref, data) VALUES(?1, ?2, ?3)"),
                 "preparing")
        && check(statements->insertTerms.prepare(m_database, "INSERT INTO terms(rowid, t) VALUES(?1, ?2)"),
                 "preparing")
        && check(statements->deleteTerms.prepare(
                     m_database, "INSERT INTO terms(terms, rowid, t) VALUES('delete', ?1, ?2)"),
                 "preparing")
        && check(statements->deleteBody.prepare(m_database, "DELETE FROM body WHERE row=?1"), "preparing")
        && check(statements->conversationRows.prepare(
                     m_database,
                     "SELECT row, ref, data FROM body WHERE row IN (SELECT row FROM recent_ref WHERE ref "
                     "BETWEEN ?1 AND ?2 UNION ALL SELECT row FROM settled_ref WHERE ref BETWEEN ?1 AND ?2)"),
                 "preparing")
        && check(statements->storeConversation.prepare(
                     m_database, "INSERT OR REPLACE INTO conversation(tag, data) VALUES(?1, ?2)"),
                 "preparing")
        && check(statements->candidates.prepare(m_database,
                                                "SELECT rowid FROM terms WHERE terms MATCH ?1 AND rowid < ?2 "
                                                "ORDER BY rowid DESC LIMIT ?3"),
                 "preparing");
    if (!prepared)
        return false;
    // Handed over only when all are compiled, so m_statements is either complete or null.
    m_statements = std::move(statements);
    return true;
}

// Makes the index an empty one under a new master key. The old contents have to go, since the new
// keys could not open them. wrappedKey is stored as it is given, for the caller to unwrap later;
// the master key itself is not written.
MessageIndex::Status MessageIndex::initialise(const QByteArray &masterKey, const QByteArray &wrappedKey)
{
    if (!m_database || wrappedKey.isEmpty() || !m_keys.derive(masterKey))
        return Status::Failed;
    SqliteStatement insert;
    // This name hides the method check, hence the this->check below.
    const QByteArray check = m_keys.checkValue();
    bool stored = exec("BEGIN") && exec("DELETE FROM body") && exec("DELETE FROM recent_ref")
        && exec("DELETE FROM settled_ref") && exec("DELETE FROM conversation")
        && exec("INSERT INTO terms(terms) VALUES('delete-all')")
        // FTS5's own pages as large as SQLite's; its segments merged eight at
        // a time instead of four (fewer passes over the terms while indexing,
        // a few more segments for a query to walk).
        && exec("INSERT INTO terms(terms, rank) VALUES('pgsz', 16000)")
        && exec("INSERT INTO terms(terms, rank) VALUES('automerge', 8)") && exec("DELETE FROM meta")
        && this->check(insert.prepare(m_database, "INSERT INTO meta(name, value) VALUES(?1, ?2)"),
                       "preparing");
    const QList<QPair<QByteArray, QByteArray>> rows {
        {"format", QByteArray::number(kFormat)}, {"key", wrappedKey}, {"check", check}};
    // insert is reset before each round because a statement that has run takes no new values until
    // then.
    for (const auto &row : rows) {
        if (!stored)
            break;
        insert.reset();
        insert.bindText(1, row.first);
        insert.bindBlob(2, row.second);
        stored = this->check(insert.step(), "storing the key");
    }
    if (!stored || !exec("COMMIT")) {
        exec("ROLLBACK"); // not rollback(): no key is set yet
        m_keys.wipe();
        return m_damaged ? Status::Damaged : Status::Failed;
    }
    // The fields change after the COMMIT alone, so a failure leaves no new key in memory that the
    // file does not have.
    m_wrappedKey = wrappedKey;
    m_storedCheck = check;
    m_conversations.clear();
    m_byTag.clear();
    // Tags start at 1 because 0 is what tagOf returns for no conversation.
    m_nextTag = 1;
    m_messageCount = 0;
    m_recentReferences = 0;
    return Status::Ok;
}

// Derives the keys from the unwrapped master key, proves them against the stored check value and
// then loads what is kept in memory. Every failure after derive wipes the keys again, so the index
// is either fully usable or locked.
MessageIndex::Status MessageIndex::unlock(const QByteArray &masterKey)
{
    if (!m_database || m_wrappedKey.isEmpty())
        return Status::Failed;
    if (!m_keys.derive(masterKey))
        return Status::WrongKey;
    const QByteArray check = m_keys.checkValue();
    // The sizes come first because CRYPTO_memcmp reads the same number of bytes from both sides.
    // Its time does not depend on where the bytes differ.
    if (check.size() != m_storedCheck.size()
        || CRYPTO_memcmp(check.constData(), m_storedCheck.constData(), size_t(check.size())) != 0) {
        m_keys.wipe();
        return Status::WrongKey;
    }
    // The check value has just confirmed the key, so a conversation that does not open here is
    // taken for damage and not for a wrong key.
    if (!loadConversations()) {
        qCWarning(lcSearch) << "MessageIndex: the conversations do not open: the index is damaged";
        m_keys.wipe();
        m_damaged = true;
        return Status::Damaged;
    }
    if (!count()) {
        m_keys.wipe();
        return m_damaged ? Status::Damaged : Status::Failed;
    }
    return Status::Ok;
}

// Rebuilds both maps and the next tag from the table. Used at unlock and again after a rollback,
// when the maps may hold conversations that the file no longer has.
bool MessageIndex::loadConversations()
{
    m_conversations.clear();
    m_byTag.clear();
    m_nextTag = 1;
    SqliteStatement select;
    if (!check(select.prepare(m_database, "SELECT tag, data FROM conversation"), "reading conversations"))
        return false;
    int code = SQLITE_OK;
    while ((code = select.step()) == SQLITE_ROW) {
        const auto tag = quint32(select.int64(0));
        const std::optional<QByteArray> plain = m_keys.open(select.blob(1), conversationAssociated(tag));
        // The shortest valid entry is two bytes: the kind and an id of one byte.
        if (!plain || plain->size() < 2)
            return false;
        ConversationRef conversation;
        conversation.kind = static_cast<ConversationRef::Kind>(plain->at(0));
        int at = 1;
        quint64 id = 0;
        if (!readNumber(*plain, at, &id))
            return false;
        conversation.id = int(id);
        // Whatever follows the id is the caller's state, kept as bytes without a look inside.
        m_conversations.insert(conversation, {tag, plain->mid(at)});
        m_byTag.insert(tag, conversation);
        // One past the highest tag, whatever order the rows come in. Two conversations under one
        // tag would share their references and their search token.
        m_nextTag = std::max(m_nextTag, tag + 1);
    }
    return check(code, "reading conversations");
}

// Gives back the memory that SQLite can spare, such as cached pages. The word and token caches of
// this class stay until close.
void MessageIndex::releaseMemory()
{
    if (m_database)
        exec("PRAGMA shrink_memory");
}

// Ends the use of the file and forgets all that was derived from its key. The order counts:
// rollback still needs the database and the keys, and the statements have to go before their
// connection.
void MessageIndex::close()
{
    if (m_inBatch)
        rollback();
    m_statements.reset();
    if (m_database) {
        sqliteFunctions().close_v2(m_database);
        m_database = nullptr;
    }
    m_keys.wipe();
    // From here on the caches go together with the keys. Their tokens were computed with this
    // index's keys and would be wrong terms in the next one that is opened.
    forgetWords();
    m_words.shrink_to_fit();
    m_wordChars.shrink_to_fit();
    m_wordTokens.shrink_to_fit();
    m_wordSlots.clear();
    m_wordSlots.shrink_to_fit();
    m_termsText.clear();
    // Emptied together with m_pairsHeld: with no slots and a count of 0 the next pairToken makes a
    // table of the first size.
    m_pairSlots.clear();
    m_pairSlots.shrink_to_fit();
    m_pairsHeld = 0;
    m_termCache.clear();
    m_termCache.squeeze();
    m_bucketPairs.clear();
    m_conversationTokens.clear();
    m_conversations.clear();
    m_byTag.clear();
    m_wrappedKey.clear();
    m_storedCheck.clear();
    m_messageCount = 0;
    m_recentReferences = 0;
}

// Removes the database with the log, shared memory and journal that SQLite keeps beside it, as
// these can hold its pages too. A file that is not there counts as removed, and a failure does not
// stop the others from being tried.
bool MessageIndex::removeFiles(const QString &path)
{
    bool removed = true;
    for (const QString &name : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
                                path + QStringLiteral("-journal")}) {
        if (QFile::exists(name) && !QFile::remove(name)) {
            qCWarning(lcSearch) << "MessageIndex: cannot remove" << name;
            removed = false;
        }
    }
    return removed;
}

// Batches do not nest: false while one is open. add, remove and removeConversation look at
// m_inBatch first and start a batch of their own only when there is none.
bool MessageIndex::begin()
{
    if (!m_database || m_inBatch)
        return false;
    m_inBatch = exec("BEGIN");
    return m_inBatch;
}

// Writes the waiting messages and ends the batch. False means that the whole batch was rolled
// back, including adds that had returned true.
bool MessageIndex::commit()
{
    if (!m_inBatch)
        return false;
    // After a failed writePending the file may hold references whose messages were dropped, so
    // such a batch must not be committed even if every later step worked.
    if (!m_pendingLost && writePending() && exec("COMMIT")) {
        m_inBatch = false;
        return true;
    }
    rollback();
    return false;
}

// Undoes the batch in the file and in memory. The word and token caches stay, since they depend on
// the key and the text and not on what is stored.
void MessageIndex::rollback()
{
    if (!m_inBatch)
        return;
    m_inBatch = false;
    m_pendingLost = false;
    // Waiting messages have not reached SQLite, so ROLLBACK does not cover them; left here, they
    // would be written by the next batch.
    m_pending.clear();
    m_pendingBytes.clear();
    exec("ROLLBACK");
    // What the batch added to the conversations and the count is undone too.
    if (!isUnlocked())
        return;
    if (!loadConversations() || !count())
        m_damaged = true;
}

// Reads the two totals from the file. Counting walks whole tables, so it happens at unlock and
// after a rollback; in between, add, store and dropRow adjust the numbers themselves.
bool MessageIndex::count()
{
    SqliteStatement count;
    if (!check(count.prepare(m_database,
                             "SELECT (SELECT count(*) FROM body), (SELECT count(*) FROM recent_ref)"),
               "counting")
        || !check(count.step(), "counting"))
        return false;
    m_messageCount = int(count.int64(0));
    m_recentReferences = int(count.int64(1));
    return true;
}

// Moves the recent references to the large table in the order of its key, one pass instead of
// scattered writes. store calls it inside a batch, so a failure between the copy and the delete is
// undone with the batch.
bool MessageIndex::settleReferences()
{
    m_recentReferences = 0;
    return exec("INSERT INTO settled_ref(ref, row) SELECT ref, row FROM recent_ref ORDER BY ref")
        && exec("DELETE FROM recent_ref");
}

// The number that stands for a conversation in references and tokens; 0 when there is none. With
// create a new one is sealed and written to the file before the maps learn of it, so a failed
// write changes nothing in memory and its number is used for the next.
quint32 MessageIndex::tagOf(const ConversationRef &conversation, bool create)
{
    const auto it = m_conversations.constFind(conversation);
    if (it != m_conversations.constEnd())
        return it->tag;
    if (!create || !conversation.isValid())
        return 0;
    const quint32 tag = m_nextTag;
    Conversation entry {tag, {}};
    QByteArray plain;
    plain.append(char(conversation.kind));
    appendNumber(plain, quint32(conversation.id));
    const QByteArray box = m_keys.seal(plain, conversationAssociated(tag));
    SqliteStatement &store = m_statements->storeConversation;
    store.reset();
    store.bind(1, tag);
    store.bindBlob(2, box);
    if (box.isEmpty() || !check(store.step(), "adding a conversation"))
        return 0;
    ++m_nextTag;
    m_conversations.insert(conversation, entry);
    m_byTag.insert(tag, conversation);
    return tag;
}

// Empty both for a conversation without a state and for one the index does not know.
QByteArray MessageIndex::conversationState(const ConversationRef &conversation) const
{
    return m_conversations.value(conversation).state;
}

// Stores the caller's bytes with the conversation, replacing the earlier ones. It creates the tag
// when needed, so a state can exist before any message. Within a batch the state is undone with
// it; outside one it is written at once.
bool MessageIndex::setConversationState(const ConversationRef &conversation, const QByteArray &state)
{
    if (!isUnlocked())
        return false;
    const quint32 tag = tagOf(conversation, true);
    if (tag == 0)
        return false;
    // The same beginning as in tagOf, followed by the state, because loadConversations reads both
    // kinds of entry alike.
    QByteArray plain;
    plain.append(char(conversation.kind));
    appendNumber(plain, quint32(conversation.id));
    plain.append(state);
    const QByteArray box = m_keys.seal(plain, conversationAssociated(tag));
    SqliteStatement &store = m_statements->storeConversation;
    store.reset();
    store.bind(1, tag);
    store.bindBlob(2, box);
    if (box.isEmpty() || !check(store.step(), "storing a conversation"))
        return false;
    m_conversations[conversation].state = state;
    return true;
}

// The tag fills the upper 32 bits, the permuted message id the lower. A permutation never gives
// two ids the same value, so references are unique within a conversation. Those of tag 3 lie
// between 12884901888 and 17179869183, the range that conversationRows is given.
qint64 MessageIndex::referenceOf(quint32 tag, int messageId)
{
    return (qint64(tag) << 32) | qint64(m_keys.permuteId(tag, quint32(messageId)));
}

// Finds a row for a message whose usual row is taken, or -1 on an error. Time 100 owns the rows
// 3200 to 3231: with 3204 as the highest in use it gives 3205, and with 3231 in use it looks from
// 3232 on. Gaps below the highest row of the second are not filled.
qint64 MessageIndex::freeRow(qint64 time)
{
    const qint64 base = qBound<qint64>(0, time, kLatestTime) * kSlotsPerSecond;
    SqliteStatement &last = m_statements->lastInSecond;
    last.reset();
    last.bind(1, base);
    last.bind(2, base + kSlotsPerSecond - 1);
    if (!check(last.step(), "placing a message"))
        return -1;
    // max() over no rows still gives one row, holding NULL: the second is empty.
    if (last.isNull(0))
        return base;
    if (last.int64(0) < base + kSlotsPerSecond - 1)
        return last.int64(0) + 1;
    // A second with more messages than slots: the first free row after it.
    qint64 candidate = base + kSlotsPerSecond;
    // Walks the rows in order beside a counter; the first row that is not the expected number
    // leaves that number free.
    SqliteStatement &rows = m_statements->rowsFrom;
    for (;;) {
        rows.reset();
        rows.bind(1, candidate);
        int code = SQLITE_OK;
        int seen = 0;
        while ((code = rows.step()) == SQLITE_ROW) {
            ++seen;
            if (rows.int64(0) != candidate)
                return candidate;
            ++candidate;
        }
        if (!check(code, "placing a message"))
            return -1;
        // The 256 here and the LIMIT in rowsFrom have to stay the same. Fewer rows mean the table
        // ended; a full run without a gap goes on from the next number.
        if (seen < 256)
            return candidate;
    }
}

namespace {

// A folded word's place in the word cache: FNV-1a, its bits mixed (the
// slots are taken by the low bits).
uint wordHash(QStringView word)
{
    // Places words in memory and is not written to the file, unlike the keyed tokens.
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const QChar c : word)
        hash = (hash ^ c.unicode()) * 0x100000001b3ULL;
    // A multiplication carries only towards the high bits, so they are shifted down to reach the
    // low bits that pick the slot.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    return uint(hash);
}

} // namespace

// Gives the index of a folded word in m_words, computing its tokens the first time. Stemming and
// keyed hashes are the costly part of indexing, and most words of a text were seen before. The
// index holds until forgetWords; a reference to the entry holds only until the next call, which
// may move the vector.
int MessageIndex::wordEntry(const QString &folded)
{
    const uint hash = wordHash(QStringView(folded));
    if (m_wordSlots.empty())
        m_wordSlots.assign(kFirstWordSlots, WordSlot {});
    size_t mask = m_wordSlots.size() - 1;
    size_t at = hash & mask;
    // Steps to the next slot until the word or a free slot turns up. At least half of the slots
    // are free, so the walk ends.
    for (;; at = (at + 1) & mask) {
        const WordSlot &slot = m_wordSlots[at];
        if (slot.entry < 0)
            break;
        // The hash is compared first because it is cheap, the letters after it because two words
        // can share a hash.
        if (slot.hash == hash && isWordOf(m_words[size_t(slot.entry)], folded))
            return slot.entry;
    }
    WordEntry entry;
    // Entries keep offsets into the shared vectors and not pointers, since the vectors move as
    // they grow.
    entry.firstChar = quint32(m_wordChars.size());
    entry.length = quint32(folded.size());
    m_wordChars.insert(m_wordChars.end(), folded.cbegin(), folded.cend());
    const QString stem = m_stemmer.stem(folded);
    entry.firstToken = quint32(m_wordTokens.size());
    for (const WordTerms::Term &term : WordTerms::ofWord(folded, stem))
        m_wordTokens.push_back(termToken(term.kind, term.text));
    entry.tokenCount = quint32(m_wordTokens.size()) - entry.firstToken;
    // An entry has room for two sides, so pairSides must not give more than that.
    for (const QString &side : WordTerms::pairSides(folded, stem))
        entry.sides[size_t(entry.sideCount++)] = termToken(WordTerms::Kind::PairSide, side);
    entry.isShort = WordTerms::isShort(folded);
    const int index = int(m_words.size());
    m_words.push_back(std::move(entry));
    // Half full at most: doubled, every entry placed again.
    if (m_words.size() * 2 > m_wordSlots.size()) {
        m_wordSlots.assign(m_wordSlots.size() * 2, WordSlot {});
        mask = m_wordSlots.size() - 1;
        for (int held = 0; held < int(m_words.size()); ++held) {
            // Slots are found from the hash alone, with no comparison, since the words held are
            // all different.
            const uint heldHash = held == index ? hash : wordHash(wordOf(m_words[size_t(held)]));
            size_t free = heldHash & mask;
            while (m_wordSlots[free].entry >= 0)
                free = (free + 1) & mask;
            m_wordSlots[free] = {heldHash, held};
        }
    } else {
        // Computing the tokens did not touch the slots, so at is still the free one where the
        // search ended.
        m_wordSlots[at] = {hash, index};
    }
    return index;
}

// Empties the word cache but keeps its memory for the next words. The slots have to be cleared
// too, as they would point into emptied vectors; this needs WordSlot {} to have a negative entry.
void MessageIndex::forgetWords()
{
    m_words.clear();
    m_wordChars.clear();
    m_wordTokens.clear();
    std::fill(m_wordSlots.begin(), m_wordSlots.end(), WordSlot {});
}

// The keyed value of a term, remembered by kind and text.
quint64 MessageIndex::termToken(WordTerms::Kind kind, const QString &text)
{
    // A new word's shorter prefixes and its sides are mostly those of words
    // seen before ("кол" of "коллега", "колонка", ...).
    QString key;
    // The kind goes in front of the text as one character, so that the same letters as a prefix
    // and as a side, say, do not share an entry.
    key.reserve(text.size() + 1);
    key.append(QChar(ushort(kind))).append(text);
    auto it = m_termCache.constFind(key);
    if (it != m_termCache.constEnd())
        return *it;
    return *m_termCache.insert(key, m_keys.tokenValue(kind, text));
}

// The keyed value of two neighbouring sides, remembered in a table with open addressing. A value
// of 0 marks a free slot, so a result of 0 is returned but not kept.
quint64 MessageIndex::pairToken(quint64 firstSide, quint64 secondSide)
{
    // The sides' values are keyed hashes already: their bits place the pair.
    const auto slotOf = [](quint64 first, quint64 second, size_t mask) {
        // The second side is rotated by 17 bits so that (a, b) and (b, a) fall on different slots
        // and two equal sides do not cancel out to 0.
        return size_t(first ^ ((second << 17) | (second >> 47))) & mask;
    };
    // Grows at three quarters full: 4096 slots become 8192 once 3072 are held. An empty table
    // passes the test as well (0 >= 0), which is how the first call gets its slots.
    if (m_pairsHeld >= int(m_pairSlots.size() / 4 * 3)) {
        const size_t size = m_pairSlots.empty() ? kFirstPairSlots : m_pairSlots.size() * 2;
        std::vector<PairSlot> held;
        held.swap(m_pairSlots);
        m_pairsHeld = 0;
        // At 262144 slots with 196608 held the pairs are dropped and the same size starts empty.
        // That costs new hashes but no correctness.
        if (size > kMostPairSlots) {
            m_pairSlots.assign(held.size(), PairSlot {});
        } else {
            m_pairSlots.assign(size, PairSlot {});
            for (const PairSlot &slot : held) {
                if (slot.value == 0)
                    continue;
                size_t at = slotOf(slot.first, slot.second, size - 1);
                while (m_pairSlots[at].value != 0)
                    at = (at + 1) & (size - 1);
                m_pairSlots[at] = slot;
                ++m_pairsHeld;
            }
        }
    }
    const size_t mask = m_pairSlots.size() - 1;
    size_t at = slotOf(firstSide, secondSide, mask);
    for (;; at = (at + 1) & mask) {
        PairSlot &slot = m_pairSlots[at];
        if (slot.value == 0)
            break;
        if (slot.first == firstSide && slot.second == secondSide)
            return slot.value;
    }
    const quint64 value = m_keys.pairValue(firstSide, secondSide);
    if (value != 0) {
        m_pairSlots[at] = {firstSide, secondSide, value};
        ++m_pairsHeld;
    }
    return value;
}

// The term of two longer words: each side is reduced to its bucket, so there are at most
// kPairBuckets squared such terms, all remembered in one table. The order counts: buckets 2 and 5
// give 2 * kPairBuckets + 5, the reverse 5 * kPairBuckets + 2.
quint64 MessageIndex::bucketPairToken(quint64 firstSide, quint64 secondSide)
{
    const int pair = bucketOf(firstSide) * WordTerms::kPairBuckets + bucketOf(secondSide);
    if (m_bucketPairs.empty())
        m_bucketPairs.assign(size_t(WordTerms::kPairBuckets * WordTerms::kPairBuckets), 0);
    quint64 &token = m_bucketPairs[size_t(pair)];
    // 0 stands for not yet computed.
    if (token == 0)
        token = m_keys.tokenValue(WordTerms::Kind::PairBucket, QString::number(pair));
    return token;
}

// Builds the condition that two words of a phrase stand side by side, as alternatives joined with
// OR. It has to name a token that termsOf wrote for every text that could match, or true hits
// would be lost. An empty result means that the pair cannot be asked for and the words alone must
// narrow the search.
QByteArray MessageIndex::pairGroup(const SearchQuery::Word &first, const SearchQuery::Word &second)
{
    // A query word's sides: those of the word and, when the stem differs, of
    // the stem. A message word it matches begins with the word or the stem
    // (the same first letters), or has the same stem.
    const auto sidesOf = [](const SearchQuery::Word &word) {
        return word.stem == word.folded ? WordTerms::pairSides(word.folded, QString())
                                        : WordTerms::pairSides(word.folded, word.stem);
    };
    // termsOf stores an exact pair as soon as one word is short. If either query word can match
    // nothing but short words, the exact form is certain.
    const bool shortPair = WordTerms::matchesOnlyShort(first.folded, first.stem)
        || WordTerms::matchesOnlyShort(second.folded, second.stem);
    // The bucket form is certain only when both words match nothing but long ones. In the cases
    // between, a text could hold either form, so no condition is given.
    if (!shortPair
        && !(WordTerms::matchesOnlyLong(first.folded, first.stem)
             && WordTerms::matchesOnlyLong(second.folded, second.stem)))
        return {};
    QVector<quint64> tokens;
    for (const QString &a : sidesOf(first)) {
        const quint64 left = m_keys.tokenValue(WordTerms::Kind::PairSide, a);
        for (const QString &b : sidesOf(second)) {
            const quint64 right = m_keys.tokenValue(WordTerms::Kind::PairSide, b);
            const quint64 token = shortPair ? m_keys.pairValue(left, right) : bucketPairToken(left, right);
            // Different sides can fall into the same buckets and give the same token.
            if (!tokens.contains(token))
                tokens.append(token);
        }
    }
    QByteArray any;
    for (const quint64 token : qAsConst(tokens)) {
        if (!any.isEmpty())
            any.append(" OR ");
        any.append('"').append(IndexKeys::tokenText(token)).append('"');
    }
    return '(' + any + ')';
}

// The token that every message of a conversation carries, so that a search can be kept to it.
// matchExpression computes it from the same decimal text of the tag, and the two have to agree. It
// depends on the tag alone and so stays right after a rollback.
quint64 MessageIndex::conversationToken(quint32 tag)
{
    auto it = m_conversationTokens.constFind(tag);
    if (it != m_conversationTokens.constEnd())
        return *it;
    const quint64 token = m_keys.tokenValue(WordTerms::Kind::Conversation, QString::number(tag));
    m_conversationTokens.insert(tag, token);
    return token;
}

// Builds the line of tokens that FTS5 gets for a message. The same text and tag have to give the
// same tokens each time, because dropRow builds them again to remove them. The result is a shared
// buffer that the next call overwrites, so a caller uses or copies it at once.
const QByteArray &MessageIndex::termsOf(const IndexedMessage &message, quint32 tag)
{
    // Each token once: the same word twice in a text is common, and FTS5
    // would only fold the repeats together again.
    if (int(m_words.size()) >= kTokenCacheSize)
        forgetWords();
    // Both limits are looked at between messages, so the caches can exceed them by the words of
    // one text.
    if (m_termCache.size() >= kTokenCacheSize)
        m_termCache.clear();
    std::vector<quint64> &tokens = m_tokenScratch;
    tokens.clear();
    // The word before: its sides and whether it is short (the entries move
    // while the cache grows).
    std::array<quint64, 2> previousSides {};
    // With no sides before the first word the loops below make no pair for it: three words give
    // the pairs of first and second and of second and third.
    int previousSideCount = 0;
    bool previousShort = false;
    SearchText::WordCursor cursor(message.text, m_foldedScratch);
    while (cursor.next()) {
        // The tokens' address is taken after wordEntry, which may have moved both vectors. The
        // pair calls below do not add words, so entry stays valid through them.
        const WordEntry &entry = m_words[size_t(wordEntry(cursor.folded()))];
        const quint64 *own = m_wordTokens.data() + entry.firstToken;
        tokens.insert(tokens.end(), own, own + entry.tokenCount);
        // pairGroup chooses between the two forms by this same rule; a change here needs one there
        // and a new format.
        const bool shortPair = entry.isShort || previousShort;
        for (int a = 0; a < previousSideCount; ++a) {
            for (int b = 0; b < entry.sideCount; ++b) {
                const quint64 first = previousSides[size_t(a)];
                const quint64 second = entry.sides[size_t(b)];
                tokens.push_back(shortPair ? pairToken(first, second) : bucketPairToken(first, second));
            }
        }
        previousSides = entry.sides;
        previousSideCount = entry.sideCount;
        previousShort = entry.isShort;
    }
    // Values the same in the bits a term holds are one term.
    std::sort(tokens.begin(), tokens.end());
    // 64 - 5 * 8 = 24 low bits are not written, so values that agree in their upper 40 bits give
    // the same text. Sorting has put these next to each other, as unique needs.
    constexpr int kDropped = 64 - 5 * IndexKeys::kTokenSize;
    tokens.erase(std::unique(tokens.begin(), tokens.end(),
                             [](quint64 a, quint64 b) { return (a >> kDropped) == (b >> kDropped); }),
                 tokens.end());
    // The conversation's token first, then the others, one space between.
    QByteArray &terms = m_termsText;
    // Eight characters for each token and a space between: two tokens and the conversation's make
    // 3 * 9 - 1 = 26 bytes, all filled below.
    terms.resize(int(tokens.size() + 1) * (IndexKeys::kTokenSize + 1) - 1);
    char *out = terms.data();
    IndexKeys::writeTokenText(conversationToken(tag), out);
    out += IndexKeys::kTokenSize;
    for (const quint64 token : tokens) {
        *out++ = ' ';
        IndexKeys::writeTokenText(token, out);
        out += IndexKeys::kTokenSize;
    }
    return terms;
}

bool MessageIndex::isHeld(qint64 reference)
{
    SqliteStatement &held = m_statements->isHeld;
    held.reset();
    held.bind(1, reference);
    const int code = held.step();
    held.reset();
    // An error counts as held: nothing is stored twice.
    return code != SQLITE_DONE;
}

// Seals a message, records its reference and queues the rest for writePending. It needs an open
// batch and a reference that isHeld did not find.
bool MessageIndex::store(const IndexedMessage &message, quint32 tag, qint64 reference)
{
    const QByteArray box = m_keys.seal(record(message), referenceBytes(reference));
    if (box.isEmpty())
        return false;
    // The first row of its second is free as a rule; the row is written with
    // the batch's others, and placed again there when it is not.
    const qint64 row = qBound<qint64>(0, message.time, kLatestTime) * kSlotsPerSecond;
    // The reference is written at once and not queued, so that isHeld notices the same message
    // coming a second time within the batch.
    SqliteStatement &insertReference = m_statements->insertReference;
    insertReference.reset();
    insertReference.bind(1, reference);
    insertReference.bind(2, row);
    const int code = insertReference.step();
    insertReference.reset();
    if (!check(code, "adding a reference"))
        return false;
    PendingMessage pending;
    pending.row = row;
    pending.reference = reference;
    // Boxes and terms of all waiting messages share one buffer. Offsets are kept because an append
    // can move it.
    pending.boxOffset = m_pendingBytes.size();
    pending.boxSize = box.size();
    m_pendingBytes.append(box);
    const QByteArray &terms = termsOf(message, tag);
    pending.termsOffset = m_pendingBytes.size();
    pending.termsSize = terms.size();
    m_pendingBytes.append(terms);
    m_pending.push_back(pending);
    if (m_pending.size() >= kMostPending && !writePending())
        return false;
    // The waiting messages are written first: one that lands on another row corrects its reference
    // in recent_ref, where it must still be found.
    if (++m_recentReferences >= kRecentReferences)
        return writePending() && settleReferences();
    return true;
}

// Writes the queue into body and terms. Called when the queue is full, before references are
// settled and at commit.
bool MessageIndex::writePending()
{
    // Rising row numbers let both tables grow mostly at their end. The stable sort keeps messages
    // of one second in the order they were added.
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const PendingMessage &a, const PendingMessage &b) { return a.row < b.row; });
    SqliteStatement &body = m_statements->insertBody;
    SqliteStatement &terms = m_statements->insertTerms;
    SqliteStatement &moveReference = m_statements->moveReference;
    bool written = true;
    for (const PendingMessage &pending : m_pending) {
        // The box is a view into m_pendingBytes and is bound without a copy, so the buffer must
        // not change until the statement has run.
        const QByteArray box
            = QByteArray::fromRawData(m_pendingBytes.constData() + pending.boxOffset, pending.boxSize);
        qint64 row = pending.row;
        // Starts as a conflict so that the loop makes its first attempt.
        int code = SQLITE_CONSTRAINT_PRIMARYKEY;
        // The first attempt takes the guessed row, the second asks freeRow. Of two messages at
        // time 100 the first gets row 3200; the second finds it taken, and 3200 / 32 gives back
        // the 100 from which freeRow finds 3201.
        for (int attempt = 0; attempt < 2 && code == SQLITE_CONSTRAINT_PRIMARYKEY && row >= 0; ++attempt) {
            if (attempt > 0)
                row = freeRow(pending.row / kSlotsPerSecond);
            body.reset();
            body.bind(1, row);
            body.bind(2, pending.reference);
            body.bindBlobInPlace(3, box);
            code = row >= 0 ? body.step() : SQLITE_ERROR;
        }
        body.reset();
        // store wrote the reference with the guessed row, so a message that landed elsewhere has
        // its reference corrected.
        if (code == SQLITE_DONE && row != pending.row) {
            moveReference.reset();
            moveReference.bind(1, pending.reference);
            moveReference.bind(2, row);
            code = moveReference.step();
            moveReference.reset();
        }
        // The terms get the row number that body took in the end; search finds the message of a
        // hit by this number.
        if (code == SQLITE_DONE) {
            terms.reset();
            terms.bind(1, row);
            terms.bindTextInPlace(
                2,
                QByteArray::fromRawData(m_pendingBytes.constData() + pending.termsOffset, pending.termsSize));
            code = terms.step();
            terms.reset();
        }
        if (!check(code, "adding a message")) {
            written = false;
            break;
        }
    }
    // Emptied after a failure too. The messages not written are gone then, and m_pendingLost keeps
    // the batch from being committed.
    m_pending.clear();
    m_pendingBytes.clear();
    if (!written)
        m_pendingLost = true;
    return written;
}

// Stores a message that is not held yet. False covers both a failure and a message already there,
// which is not replaced. Without an open batch it makes one for itself; many messages are far
// cheaper inside one batch.
bool MessageIndex::add(const IndexedMessage &message)
{
    if (!isUnlocked() || !message.conversation.isValid() || message.messageId <= 0 || message.text.isEmpty())
        return false;
    const bool own = !m_inBatch;
    if (own && !begin())
        return false;
    bool added = false;
    const quint32 tag = tagOf(message.conversation, true);
    if (tag != 0) {
        const qint64 reference = referenceOf(tag, message.messageId);
        if (!isHeld(reference))
            added = store(message, tag, reference);
    }
    if (added)
        ++m_messageCount;
    if (own) {
        // The rollback also takes back a conversation that tagOf may have just created for a
        // message that was not stored.
        if (!added)
            rollback();
        else if (!commit())
            added = false;
    }
    return added;
}

// Opens a box and checks it against its reference. A box that does not open or parse marks the
// index as damaged, since the keys were proved at unlock.
std::optional<IndexedMessage> MessageIndex::openRow(qint64 reference, const QByteArray &box)
{
    std::optional<QByteArray> plain = m_keys.open(box, referenceBytes(reference));
    std::optional<IndexedMessage> message = plain ? fromRecord(*plain) : std::nullopt;
    // The opened record is our own buffer: no copy of the text outlives the read.
    if (plain && !plain->isEmpty())
        OPENSSL_cleanse(plain->data(), size_t(plain->size()));
    if (!message) {
        if (!m_damaged)
            qCWarning(lcSearch) << "MessageIndex: a stored message does not open: the index is damaged";
        m_damaged = true;
    }
    return message;
}

// Removes a message from all the tables; it has to run inside a batch so that a failure halfway
// can be undone. The box is opened first because the terms to remove can be had only from its
// text.
bool MessageIndex::dropRow(qint64 row, qint64 reference, const QByteArray &box)
{
    const std::optional<IndexedMessage> message = openRow(reference, box);
    if (!message)
        return false;
    const quint32 tag = tagOf(message->conversation, false);
    SqliteStatement &terms = m_statements->deleteTerms;
    SqliteStatement &body = m_statements->deleteBody;
    terms.reset();
    terms.bind(1, row);
    // FTS5 takes these terms on trust: others than those stored would leave the old ones behind,
    // pointing at a row that is gone.
    terms.bindText(2, termsOf(*message, tag));
    body.reset();
    body.bind(1, row);
    SqliteStatement &recent = m_statements->deleteRecentReference;
    SqliteStatement &settled = m_statements->deleteSettledReference;
    recent.reset();
    recent.bind(1, reference);
    settled.reset();
    settled.bind(1, reference);
    if (!check(terms.step(), "removing terms") || !check(body.step(), "removing a message")
        || !check(recent.step(), "removing a reference"))
        return false;
    // changes() tells of the latest delete, so it has to be read before the settled one runs.
    // Above 0 means that the reference was among the recent ones.
    if (sqliteFunctions().changes(m_database) > 0)
        --m_recentReferences;
    if (!check(settled.step(), "removing a reference"))
        return false;
    --m_messageCount;
    return true;
}

// Removes one message; false when it is not held or the removal fails. In a batch of the caller's
// a failure leaves the batch open, and the caller decides whether to roll back.
bool MessageIndex::remove(const ConversationRef &conversation, int messageId)
{
    if (!isUnlocked())
        return false;
    const quint32 tag = tagOf(conversation, false);
    if (tag == 0 || messageId <= 0 || !readable())
        return false;
    const qint64 reference = referenceOf(tag, messageId);
    SqliteStatement &find = m_statements->findReference;
    find.reset();
    find.bind(1, reference);
    if (find.step() != SQLITE_ROW) {
        find.reset();
        return false;
    }
    const qint64 row = find.int64(0);
    const QByteArray box = find.blob(1);
    find.reset();
    const bool own = !m_inBatch;
    if (own && !begin())
        return false;
    const bool removed = dropRow(row, reference, box);
    if (own) {
        if (!removed)
            rollback();
        else if (!commit())
            return false;
    }
    return removed;
}

// Removes all messages of a conversation and returns how many. In a batch of its own it is all or
// nothing, with 0 on a failure; in the caller's batch it stops at the first failure and returns
// the number removed so far. The conversation's tag and state stay.
int MessageIndex::removeConversation(const ConversationRef &conversation)
{
    if (!isUnlocked())
        return 0;
    const quint32 tag = tagOf(conversation, false);
    if (tag == 0 || !readable())
        return 0;
    struct Row
    {
        qint64 row;
        qint64 reference;
        QByteArray box;
    };
    // The rows are gathered before the first removal, since dropRow changes the very tables that
    // the select reads.
    QVector<Row> rows;
    SqliteStatement &select = m_statements->conversationRows;
    select.reset();
    // From the tag's lowest possible reference to its highest.
    select.bind(1, qint64(tag) << 32);
    select.bind(2, (qint64(tag) << 32) | 0xffffffffLL);
    int code = SQLITE_OK;
    while ((code = select.step()) == SQLITE_ROW)
        rows.append({select.int64(0), select.int64(1), select.blob(2)});
    select.reset();
    if (!check(code, "listing a conversation"))
        return 0;
    const bool own = !m_inBatch;
    if (own && !begin())
        return 0;
    int removed = 0;
    for (const Row &row : qAsConst(rows)) {
        if (!dropRow(row.row, row.reference, row.box))
            break;
        ++removed;
    }
    if (own) {
        if (removed == rows.size() && commit())
            return removed;
        rollback();
        return 0;
    }
    return removed;
}

// The ids held of a conversation, in no promised order. They come from the opened records, as a
// reference shows the id only in its permuted form. A record that does not open ends the list
// early, with m_damaged set.
QVector<int> MessageIndex::messageIds(const ConversationRef &conversation)
{
    QVector<int> ids;
    const quint32 tag = isUnlocked() ? tagOf(conversation, false) : 0;
    if (tag == 0 || !readable())
        return ids;
    SqliteStatement &select = m_statements->conversationRows;
    select.reset();
    select.bind(1, qint64(tag) << 32);
    select.bind(2, (qint64(tag) << 32) | 0xffffffffLL);
    int code = SQLITE_OK;
    while ((code = select.step()) == SQLITE_ROW) {
        const std::optional<IndexedMessage> message = openRow(select.int64(1), select.blob(2));
        if (!message)
            break;
        ids.append(message->messageId);
    }
    select.reset();
    check(code, "listing a conversation");
    return ids;
}

// Reads one message back. Nothing is returned both when it is not held and when its box does not
// open; m_damaged is set in the second case.
std::optional<IndexedMessage> MessageIndex::message(const ConversationRef &conversation, int messageId)
{
    const quint32 tag = isUnlocked() ? tagOf(conversation, false) : 0;
    if (tag == 0 || messageId <= 0 || !readable())
        return std::nullopt;
    const qint64 reference = referenceOf(tag, messageId);
    SqliteStatement &find = m_statements->findReference;
    find.reset();
    find.bind(1, reference);
    std::optional<IndexedMessage> found;
    if (find.step() == SQLITE_ROW)
        found = openRow(reference, find.blob(1));
    find.reset();
    return found;
}

// Translates a query into FTS5's language: groups joined with AND, the alternatives within a group
// with OR. A phrase of three words gives up to two pair groups and up to three word groups. Only
// quoted tokens go in, so nothing the user typed is read as FTS5 syntax.
QByteArray MessageIndex::matchExpression(const SearchQuery &query, const SearchScope &scope)
{
    QByteArray expression;
    const auto addTerm = [&expression](const QByteArray &group) {
        if (!expression.isEmpty())
            expression.append(" AND ");
        expression.append(group);
    };
    for (const SearchQuery::Part &part : query.parts()) {
        // The words of a phrase stand next to each other: each two of them
        // have a pair term (WordTerms), far rarer than a common word.
        for (int i = 0; i + 1 < part.words.size(); ++i) {
            const QByteArray pair = pairGroup(part.words.at(i), part.words.at(i + 1));
            if (!pair.isEmpty())
                addTerm(pair);
        }
        // Leaving out a short word of a phrase is possible because pairGroup gives a condition for
        // each pair that holds such a word.
        for (const SearchQuery::Word &word : part.words) {
            // A short word of a phrase is asked for through its pairs only:
            // its own list (most messages) would cost more than it narrows.
            if (part.isPhrase() && WordTerms::matchesOnlyShort(word.folded, word.stem))
                continue;
            QByteArray any;
            for (const WordTerms::Term &term : WordTerms::forQueryWord(word.folded, word.stem)) {
                if (!any.isEmpty())
                    any.append(" OR ");
                any.append('"').append(m_keys.token(term.kind, term.text)).append('"');
            }
            addTerm('(' + any + ')');
        }
    }
    // Narrows to the conversation within FTS5. The caller has made sure that the tag is not 0, and
    // it compares the conversation again because two tokens can share their 40 bits.
    if (!scope.isEverywhere()) {
        const quint32 tag = tagOf(scope.conversation, false);
        addTerm('"' + m_keys.token(WordTerms::Kind::Conversation, QString::number(tag)) + '"');
    }
    return expression;
}

// Gives up to limit matches below the row before, newest first because row numbers follow the
// time. To go on, the caller passes nextBefore as before. budget bounds the messages opened, so a
// page can come back with few hits or none and still have more. After an error it holds the hits
// found so far.
MessageIndex::Page MessageIndex::search(const SearchQuery &query, const SearchScope &scope, int limit,
                                        qint64 before, int budget)
{
    Page page;
    if (!isUnlocked() || query.isEmpty() || limit <= 0)
        return page;
    if (!scope.isEverywhere() && tagOf(scope.conversation, false) == 0)
        return page;
    // Within a batch, what it added is found too.
    if (!readable())
        return page;
    const QByteArray expression = matchExpression(query, scope);
    SqliteStatement &candidates = m_statements->candidates;
    SqliteStatement &findRow = m_statements->findRow;
    int examined = 0;
    qint64 below = before;
    // Takes the candidates in chunks, each starting below the last row looked at, and ends at a
    // full page, a spent budget or the end of the list.
    for (;;) {
        QVector<qint64> rows;
        candidates.reset();
        candidates.bindText(1, expression);
        candidates.bind(2, below);
        candidates.bind(3, kCandidateChunk);
        int code = SQLITE_OK;
        while ((code = candidates.step()) == SQLITE_ROW)
            rows.append(candidates.int64(0));
        candidates.reset();
        if (!check(code, "searching"))
            return page;
        for (const qint64 row : qAsConst(rows)) {
            below = row;
            findRow.reset();
            findRow.bind(1, row);
            // writePending and dropRow keep body and terms in step within one transaction, so a
            // term row without its body row means damage.
            if (findRow.step() != SQLITE_ROW) {
                findRow.reset();
                qCWarning(lcSearch) << "MessageIndex: terms without their message: the index is damaged";
                m_damaged = true;
                return page;
            }
            const std::optional<IndexedMessage> message = openRow(findRow.int64(0), findRow.blob(1));
            findRow.reset();
            if (!message)
                return page;
            // Every opened message counts, match or not, since opening is the cost that budget
            // limits.
            ++examined;
            if (!scope.isEverywhere() && message->conversation != scope.conversation)
                continue;
            // The tokens only suggest a match: they are cut to 40 bits and stand for prefixes,
            // stems and buckets. The text itself decides, and no marks means no hit.
            QVector<TextRange> marks = MessageMatcher::match(query, message->text, m_stemmer);
            if (!marks.isEmpty())
                page.hits.append({*message, std::move(marks)});
            if (page.hits.size() >= limit || examined >= budget) {
                // Set even when this row happens to be the last candidate; the next page is then
                // empty.
                page.more = true;
                page.nextBefore = row;
                return page;
            }
        }
        // A chunk that is not full was the last one, so the page ends without more being set.
        if (rows.size() < kCandidateChunk)
            return page;
    }
}
