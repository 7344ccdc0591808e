// The encrypted index on disk: hits newest first, a page at a time, within
// one conversation or all; removals; the key check; nothing of the texts in
// its files; damage found; a writer killed in the middle of a batch leaves
// an index that opens.

#include "IndexKeys.h"
#include "MessageIndex.h"
#include "MessageMatcher.h"
#include "SearchQuery.h"
#include "TestRunner.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Bob's dialog is numbered 2 and the team chat 100. withinOneConversation later asks for a chat
// numbered 2, so a conversation has to be told apart by its kind as well as its number.
const ConversationRef kBobDialog {ConversationRef::Kind::Dialog, 2};
const ConversationRef kTeamChat {ConversationRef::Kind::Chat, 100};

// The author is fixed at 7, which newestFirstAcrossConversations reads back. The braces fill the
// fields by position: conversation, message id, author, time in seconds, text.
IndexedMessage textOf(const ConversationRef &conversation, int id, qint64 time, const QString &text)
{
    return {conversation, id, 7, time, text};
}

// Runs one statement on the file outside the index; false on any error.
bool onFile(const QString &path, const char *sql)
{
    // SQLite can hand back a connection even when opening fails, so the handle is closed on both
    // paths. Closing a null handle does nothing.
    sqlite3 *database = nullptr;
    // sqlite3_open creates a file that is not there yet; earlierFormatIsToBeRebuilt relies on this
    // to write an old index from nothing. The && leaves the statement unrun when opening failed.
    bool done = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK
        && sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(database);
    return done;
}

// The first column of the first row of a statement on the file; -1 on error.
qint64 numberOnFile(const QString &path, const char *sql)
{
    sqlite3 *database = nullptr;
    sqlite3_stmt *statement = nullptr;
    qint64 number = -1;
    if (sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK
        && sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        number = sqlite3_column_int64(statement, 0);
    // The statement goes before the connection: sqlite3_close refuses to close while a prepared
    // statement is alive and would leave the file open. Both calls accept null, so no branch is
    // needed for an early failure.
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return number;
}

} // namespace

// Most tests start by making a new index at the one shared path, so they do not depend on what an
// earlier test left there. A test that checks what lies on disk drops its index object first, then
// looks at the file with onFile or numberOnFile, or opens it again with reopened. All of them
// share one master key, which is what lets a second object, or the writer process, open the same
// file.
class TestMessageIndex : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Drawn once in initTestCase and kept for the whole run. A new key for each index would make
    // reopened fail with a wrong key.
    QByteArray m_key;
    // The made-up chatter sameHitsAsEveryTextChecked asks, in a folder of its own.
    std::unique_ptr<MessageIndex> m_chatterIndex;
    // The same messages as in m_chatterIndex, in the order they were added and so oldest first.
    // The test reads it backwards to get the order in which the index gives its hits.
    QVector<IndexedMessage> m_chatter;

    // Shared by nearly every test. Whatever a test needs from this file has to be read before the
    // next freshIndex, which deletes it.
    QString path() const { return m_folder.filePath(QStringLiteral("index.db")); }

    // Gives an empty index that is ready for adding, with no separate unlock. Any step that fails
    // gives null, so each caller checks the pointer before using it. Without a file name it works
    // on the shared path.
    std::unique_ptr<MessageIndex> freshIndex(const QString &file = QString())
    {
        const QString at = file.isEmpty() ? path() : file;
        // The result is not checked here because the next step shows it: a leftover index that has
        // its key opens as Ok instead of NoKey, and the caller gets null.
        MessageIndex::removeFiles(at);
        auto index = std::make_unique<MessageIndex>();
        if (index->open(at) != MessageIndex::Status::NoKey
            || index->initialise(m_key, QByteArrayLiteral("wrapped-for-the-account"))
                != MessageIndex::Status::Ok)
            return nullptr;
        return index;
    }

    // Opens what is already on the shared path, so the status wanted from open is Ok, not the
    // NoKey of a new file. Callers let go of their previous object first, so that what they read
    // next comes from the file and not from that object's memory.
    std::unique_ptr<MessageIndex> reopened()
    {
        auto index = std::make_unique<MessageIndex>();
        if (index->open(path()) != MessageIndex::Status::Ok
            || index->unlock(m_key) != MessageIndex::Status::Ok)
            return nullptr;
        return index;
    }

    // The query is parsed with the index's own stemmer, so its words are cut to stems the same way
    // as the stored ones. To get the next page, pass the nextBefore of the previous page as the
    // last argument.
    static MessageIndex::Page search(MessageIndex &index, const QString &text,
                                     const SearchScope &scope = SearchScope::everywhere(), int limit = 50,
                                     qint64 before = MessageIndex::kNewest)
    {
        return index.search(SearchQuery::parse(text, index.stemmer()), scope, limit, before);
    }

    // Keeps the order of the hits, so comparing the list checks the sorting as well as the set of
    // messages found.
    static QStringList texts(const MessageIndex::Page &page)
    {
        QStringList result;
        for (const SearchHit &hit : page.hits)
            result << hit.message.text;
        return result;
    }

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them all if it fails, so the rest can
    // take the folder and the key for granted.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_key = IndexKeys::randomMasterKey();
        QCOMPARE(m_key.size(), IndexKeys::kMasterKeySize);
    }

    // A term's keyed value is what every index written before holds (values
    // worked out apart from the index's code, from RFC 5869 and RFC 2104): a
    // change would leave the terms of existing indexes unfound.
    void termValuesStayTheSame_data()
    {
        // Each row gives the kind of term as a letter, its text and the 64-bit value it must have.
        // The last row holds 40 letters of two bytes each in UTF-8 or UTF-16, 80 bytes in all, so
        // its text does not fit in one 64-byte hash block.
        QTest::addColumn<char>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("expected");
        QTest::newRow("prefix") << 'p' << QStringLiteral("кол") << Q_UINT64_C(0x59c003ebbb12d315);
        QTest::newRow("stem") << 's' << QStringLiteral("happi") << Q_UINT64_C(0xdedb8aa4774e4967);
        QTest::newRow("conversation") << 'c' << QStringLiteral("7") << Q_UINT64_C(0x604d8c755c8ceae2);
        QTest::newRow("side") << 'j' << QStringLiteral("вст") << Q_UINT64_C(0xdb9e26aba9b6e457);
        QTest::newRow("bucket pair") << 'm' << QStringLiteral("4095") << Q_UINT64_C(0xd05b6347482b644c);
        QTest::newRow("longer than a block")
            << 'p' << QString(40, QChar(0x0451)) << Q_UINT64_C(0x67dde28a3b0c8ed1);
    }

    void termValuesStayTheSame()
    {
        QFETCH(char, kind);
        QFETCH(QString, text);
        QFETCH(quint64, expected);
        IndexKeys keys;
        // A fixed key of repeated 0x01 bytes, not m_key: m_key is random in each run, and the
        // expected numbers hold for one key only.
        QVERIFY(keys.derive(QByteArray(IndexKeys::kMasterKeySize, '\x01')));
        QCOMPARE(keys.tokenValue(static_cast<WordTerms::Kind>(kind), text), expected);
        QCOMPARE(keys.pairValue(1, Q_UINT64_C(0xfedcba9876543210)), Q_UINT64_C(0x72946688c2cb0d17));
        // The same again: nothing of one term stays in the next.
        QCOMPARE(keys.tokenValue(static_cast<WordTerms::Kind>(kind), text), expected);
    }

    // Checks the order of hits, what each hit carries and where the found word is marked. The
    // query is the beginning of a word, so it has to reach several inflected forms, while the
    // message about lunch stays out.
    void newestFirstAcrossConversations()
    {
        auto index = freshIndex();
        QVERIFY(index);
        // Stored out of time order, as the walk back through history stores them.
        QVERIFY(index->add(textOf(kTeamChat, 50, 1700000300, QStringLiteral("Встреча перенесена"))));
        QVERIFY(index->add(textOf(kBobDialog, 3, 1700000100, QStringLiteral("Про встречу в пятницу"))));
        QVERIFY(index->add(textOf(kTeamChat, 51, 1700000500, QStringLiteral("Встречи не будет"))));
        QVERIFY(index->add(textOf(kBobDialog, 4, 1700000400, QStringLiteral("Обед в 13:00"))));
        QVERIFY(index->add(textOf(kTeamChat, 52, 1700000500, QStringLiteral("встречаемся у входа"))));
        const MessageIndex::Page page = search(*index, QStringLiteral("встреч"));
        // Messages 51 and 52 have the same time, 1700000500. Of the two, 52 was stored later and
        // comes first.
        QCOMPARE(texts(page),
                 (QStringList {"встречаемся у входа", "Встречи не будет", "Встреча перенесена",
                               "Про встречу в пятницу"}));
        QVERIFY(!page.more);
        const SearchHit &hit = page.hits.at(3);
        QCOMPARE(hit.message.conversation, kBobDialog);
        QCOMPARE(hit.message.messageId, 3);
        QCOMPARE(hit.message.authorId, 7);
        QCOMPARE(hit.message.time, qint64(1700000100));
        // The mark covers the whole word встречу although the query gave only its first six
        // letters. Its start and length count in the QString's own units, so mid can take them as
        // they are.
        QCOMPARE(hit.marks.size(), 1);
        QCOMPARE(hit.message.text.mid(hit.marks.first().start, hit.marks.first().length),
                 QStringLiteral("встречу"));
    }

    // A phrase of very common words among many messages holding the same
    // words apart: the ones where they stand together are found without
    // checking every message that holds them.
    void phraseOfCommonWordsAmongTheSameWordsApart_data()
    {
        // Each row is a query and the one text it must find. The row with средах finds среду
        // because a phrase compares stems, not spellings. In the row without quotes, 15 and 00
        // must still stand together because the colon joins them; the other messages hold both
        // numbers, but far apart.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("found");
        QTest::newRow("short words") << QStringLiteral("\"и на\"") << QStringLiteral("отчёт и на среду");
        QTest::newRow("short word between")
            << QStringLiteral("\"отчёт и на\"") << QStringLiteral("отчёт и на среду");
        QTest::newRow("stem of the next word")
            << QStringLiteral("\"на средах\"") << QStringLiteral("отчёт и на среду");
        QTest::newRow("joined by punctuation")
            << QStringLiteral("в 15:00") << QStringLiteral("встреча в 15:00");
        QTest::newRow("longer words")
            << QStringLiteral("\"отчёт и на среду\"") << QStringLiteral("отчёт и на среду");
        QTest::newRow("longer words only")
            << QStringLiteral("\"встреча срок\"") << QStringLiteral("встреча срок");
    }

    void phraseOfCommonWordsAmongTheSameWordsApart()
    {
        QFETCH(QString, query);
        QFETCH(QString, found);
        auto index = freshIndex();
        QVERIFY(index);
        QVERIFY(index->begin());
        QVERIFY(index->add(textOf(kBobDialog, 1, 1000, QStringLiteral("отчёт и на среду"))));
        QVERIFY(index->add(textOf(kBobDialog, 2, 1001, QStringLiteral("встреча в 15:00"))));
        QVERIFY(index->add(textOf(kBobDialog, 3, 1002, QStringLiteral("встреча срок"))));
        // Newer, so checked first: every word of each query, none of them
        // standing as the query has them (and no two longer words together).
        for (int id = 4; id < 400; ++id)
            QVERIFY(index->add(textOf(kTeamChat, id, 2000 + id,
                                      QStringLiteral("среду на отчёт и в 00 встреча не 15 в срок и"))));
        QVERIFY(index->commit());
        // Calls the index directly to give a last argument of 20, which the search helper leaves
        // at its default. With 396 newer messages holding the same words, the one right message
        // still has to come in the first page, and that page has to say there is nothing more.
        const MessageIndex::Page page
            = index->search(SearchQuery::parse(query, index->stemmer()), SearchScope::everywhere(), 50,
                            MessageIndex::kNewest, 20);
        QCOMPARE(texts(page), QStringList {found});
        QVERIFY(!page.more);
    }

    // Whatever the index narrows a query to, it finds what the check on the
    // texts finds: every query of common words, stems and phrases over a
    // small made-up chatter gives exactly the messages the matcher accepts.
    void sameHitsAsEveryTextChecked_data()
    {
        QTest::addColumn<QString>("query");
        // The list mixes both orders of a word pair, a word repeated, forms that share a stem,
        // single letters, numbers, a phrase beside a loose word and two phrases side by side.
        // Several words, such as команд and йо, are not in the vocabulary below as such and can be
        // met only through a stem or a beginning.
        for (const char *query : {"\"и на\"",
                                  "\"на и\"",
                                  "\"в в\"",
                                  "\"встреча встречи\"",
                                  "\"happy cries\"",
                                  "\"команда клиенты\"",
                                  "\"cried happiness the\"",
                                  "\"йод ёлка\"",
                                  "\"встречами командах и\"",
                                  "\"a to\"",
                                  "to a",
                                  "\"и встречами\"",
                                  "\"встреча и\"",
                                  "\"встречи на\"",
                                  "\"команд и клиент\"",
                                  "\"командах и клиентей\"",
                                  "\"cries a\"",
                                  "\"a cry\"",
                                  "\"cry и\"",
                                  "\"и happy\"",
                                  "\"happiness to\"",
                                  "\"ей и\"",
                                  "\"и ёлка\"",
                                  "\"и елки\"",
                                  "\"йод на\"",
                                  "\"на йо\"",
                                  "\"is the\"",
                                  "\"the is\"",
                                  "\"ok 15\"",
                                  "15:00",
                                  "\"и 15 00\"",
                                  "\"и\" \"на\"",
                                  "\"и на\" встреч",
                                  "\"a\"",
                                  "\"на на\"",
                                  "\"и на в\""})
            QTest::newRow(query) << QString::fromUtf8(query);
    }

    // The matcher is run over each stored text without the index, and the ids it accepts are the
    // expected answer. The index may therefore narrow a query by any terms it likes, but a
    // narrowing that loses a message, or a hit the matcher would refuse, makes the lists differ.
    void sameHitsAsEveryTextChecked()
    {
        QFETCH(QString, query);
        const QStringList vocabulary
            = QString::fromUtf8("и на в не я ей a to is the ok 15 00 cry cries cried happy happiness встреча "
                                "встречи встречами встречу команда командах клиенты клиентей йод ёлка елки")
                  .split(QLatin1Char(' '));
        // Built by the first query that runs and reused by the others, as 600 messages for each
        // query would be slow. It has a file of its own because freshIndex in other tests deletes
        // the shared one.
        if (!m_chatterIndex) {
            m_chatterIndex = freshIndex(m_folder.filePath(QStringLiteral("chatter.db")));
            QVERIFY(m_chatterIndex);
            // The fixed seed gives the same 600 messages in each run, so a query that fails will
            // fail again in the same way.
            QRandomGenerator random(87);
            QVERIFY(m_chatterIndex->begin());
            for (int id = 1; id <= 600; ++id) {
                QStringList words;
                // bounded(8) gives 0 to 7, so a message has one to eight words. Short ones matter
                // too: a single word can never satisfy a phrase of two.
                for (int i = 0, n = 1 + int(random.bounded(8)); i < n; ++i)
                    words << vocabulary.at(int(random.bounded(vocabulary.size())));
                // bounded(4) is 0 about once in four, and those messages are joined by colons
                // instead of spaces. This makes texts such as 15:00, where words are neighbours
                // across punctuation.
                const QString text = words.join(random.bounded(4) ? QLatin1Char(' ') : QLatin1Char(':'));
                // Times rise by one with the id, so no two messages share a second and newest
                // first is simply the reverse order of adding. The expected list would otherwise
                // depend on how ties are ordered.
                m_chatter.append(textOf(kTeamChat, id, 1000 + id, text));
                QVERIFY(m_chatterIndex->add(m_chatter.last()));
            }
            QVERIFY(m_chatterIndex->commit());
        }
        const SearchQuery parsed = SearchQuery::parse(query, m_chatterIndex->stemmer());
        QStringList expected;
        for (auto it = m_chatter.crbegin(); it != m_chatter.crend(); ++it) {
            if (!MessageMatcher::match(parsed, it->text, m_chatterIndex->stemmer()).isEmpty())
                expected << QString::number(it->messageId);
        }
        // The limit of 1000 is above the 600 messages stored, so one page has room for every hit
        // and its more flag must be false.
        const MessageIndex::Page page = m_chatterIndex->search(parsed, SearchScope::everywhere(), 1000);
        QStringList found;
        for (const SearchHit &hit : page.hits)
            found << QString::number(hit.message.messageId);
        QCOMPARE(found, expected);
        QVERIFY(!page.more);
    }

    // Qt Test calls this after the last test. It closes the chatter database before the temporary
    // folder is deleted along with the test object.
    void cleanupTestCase() { m_chatterIndex.reset(); }

    void pageAfterPage()
    {
        auto index = freshIndex();
        QVERIFY(index);
        QVERIFY(index->begin());
        // Messages 1 to 59 and their 59 companions all get the second 1700000000, 118 in one
        // second; from 60 on each pair has a second to itself. Every other message lacks the word
        // searched for, so hits and rows do not run in step.
        for (int i = 1; i <= 130; ++i) {
            // Many in one second: the rows of a second run out and spill over.
            const qint64 time = 1700000000 + (i < 60 ? 0 : i);
            QVERIFY(index->add(textOf(kTeamChat, i, time, QStringLiteral("отчёт номер %1").arg(i))));
            QVERIFY(index->add(textOf(kTeamChat, 1000 + i, time, QStringLiteral("другое %1").arg(i))));
        }
        QVERIFY(index->commit());
        QCOMPARE(index->messageCount(), 260);
        QSet<int> seen;
        qint64 before = MessageIndex::kNewest;
        qint64 previousTime = std::numeric_limits<qint64>::max();
        int pages = 0;
        for (bool more = true; more; ++pages) {
            // The query is spelled with е and the texts with ё, and the two must count as the same
            // letter. Each round goes on from the nextBefore that the last page gave.
            const MessageIndex::Page page
                = search(*index, QStringLiteral("отчет"), SearchScope::everywhere(), 50, before);
            for (const SearchHit &hit : page.hits) {
                // An id seen twice would mean that two pages overlap, and one skipped between
                // pages would leave the final count under 130. Times may be equal from one hit to
                // the next, since many share a second, but they may not rise.
                QVERIFY(!seen.contains(hit.message.messageId));
                seen.insert(hit.message.messageId);
                QVERIFY(hit.message.time <= previousTime);
                previousTime = hit.message.time;
            }
            more = page.more;
            before = page.nextBefore;
            // Ends the test if more never turns false. At 50 a page, 130 hits fill three pages, so
            // ten leaves plenty of room.
            QVERIFY(pages < 10);
        }
        QCOMPARE(seen.size(), 130);
    }

    // The history walk hands a batch its pages, and their messages, newest
    // first: the index stores them as it would oldest first, in as many
    // pages, each found by its id, removed, and the terms whole.
    void aBatchNewestFirstAsOldestFirst()
    {
        // Builds the same 600 messages either way; only the order of adding differs. Null comes
        // back if any add or the commit fails, so a half-built index never reaches the comparison.
        const auto build = [this](const QString &file, bool newestFirst) -> std::unique_ptr<MessageIndex> {
            auto index = freshIndex(file);
            if (!index || !index->begin())
                return nullptr;
            for (int n = 0; n < 600; ++n) {
                // Adding newest first, n = 0 takes message 599 and n = 599 takes message 0. Time,
                // text and conversation follow from i alone, so both files hold the same content.
                const int i = newestFirst ? 599 - n : n;
                // Three messages in one second every thirty: the later two take
                // other rows of it.
                const qint64 time = 1700000000 + 7 * (i % 30 < 3 ? i - i % 30 : i);
                const QString text = QStringLiteral("заметка %1 про встречу отдела номер %2 и отчёт %3")
                                         .arg(i)
                                         .arg(i % 17)
                                         .arg(i % 5);
                if (!index->add(textOf(i % 2 ? kTeamChat : kBobDialog, i + 1, time, text)))
                    return nullptr;
            }
            return index->commit() ? std::move(index) : nullptr;
        };
        const QString oldestFirstPath = m_folder.filePath(QStringLiteral("oldest-first.db"));
        auto oldestFirst = build(oldestFirstPath, false);
        auto newestFirst = build(path(), true);
        QVERIFY(oldestFirst);
        QVERIFY(newestFirst);
        // Both are closed before their files are measured through another connection, so that the
        // counts describe finished files and not a state still held by an open index.
        oldestFirst.reset();
        newestFirst.reset();
        // FTS5 writes out what it holds whenever a row comes below the one
        // before, and a table given rows from the top down leaves its pages
        // half full.
        const char *segments = "SELECT count(*) FROM terms_data";
        const char *pages = "PRAGMA page_count";
        // terms_data is the table in which FTS5 keeps the blocks of its index, and page_count is
        // the size of the database in pages. Equal numbers mean that adding in falling order cost
        // neither extra blocks nor half-empty pages.
        QCOMPARE(numberOnFile(path(), segments), numberOnFile(oldestFirstPath, segments));
        QCOMPARE(numberOnFile(path(), pages), numberOnFile(oldestFirstPath, pages));
        newestFirst = reopened();
        QVERIFY(newestFirst);
        QCOMPARE(newestFirst->messageCount(), 600);
        // 0 to 2 and 30 to 32 are two groups of three that share a second; 599 is the first one
        // added when going newest first. Ids run one ahead of i, and odd i belongs to the team
        // chat, as in build.
        for (const int i : {0, 1, 2, 30, 31, 32, 599}) {
            const std::optional<IndexedMessage> held
                = newestFirst->message(i % 2 ? kTeamChat : kBobDialog, i + 1);
            QVERIFY(held);
            QVERIFY(held->text.startsWith(QStringLiteral("заметка %1 ").arg(i)));
        }
        // i % 17 is 16 for 16, 33, 50 and so on up to 594, which makes 35 messages below 600.
        QCOMPARE(search(*newestFirst, QStringLiteral("\"встречу отдела номер 16\"")).hits.size(), 35);
        // The second of three in one second.
        QVERIFY(newestFirst->remove(kTeamChat, 32));
        // Id 32 is message i = 31. Id 31, which is i = 30 in the other conversation, shares its
        // second and must survive the removal.
        QVERIFY(!newestFirst->message(kTeamChat, 32));
        QVERIFY(newestFirst->message(kBobDialog, 31));
        // A number is matched whole, not by its beginning: messages 310 to 319 are stored too and
        // must not answer to 31. In the same way 30 finds one message and not 300 to 309.
        QVERIFY(search(*newestFirst, QStringLiteral("заметка 31")).hits.isEmpty());
        QCOMPARE(texts(search(*newestFirst, QStringLiteral("заметка 30"))),
                 QStringList {"заметка 30 про встречу отдела номер 13 и отчёт 0"});
        QVERIFY(!newestFirst->isDamaged());
        newestFirst.reset();
        // A command of FTS5 itself, not a row to be stored: it walks the full-text index and makes
        // the insert fail if the structure does not hold together, so onFile gives false. The
        // index object is let go first, leaving the file to this one connection.
        QVERIFY(onFile(path(), "INSERT INTO terms(terms, rank) VALUES('integrity-check', 0)"));
    }

    // What a batch added is read, found and removed before it is committed,
    // and a batch undone leaves nothing of it.
    void readWithinTheBatch()
    {
        auto index = freshIndex();
        QVERIFY(index);
        QVERIFY(index->add(textOf(kTeamChat, 1, 1700000000, QStringLiteral("старый план"))));
        QVERIFY(index->begin());
        // The batch gets the newer message first. The search below runs before the commit and must
        // still see both, sorted together with the one stored before the batch.
        QVERIFY(index->add(textOf(kTeamChat, 3, 1700000300, QStringLiteral("новый план встречи"))));
        QVERIFY(index->add(textOf(kTeamChat, 2, 1700000200, QStringLiteral("план отпуска"))));
        QCOMPARE(texts(search(*index, QStringLiteral("план"))),
                 (QStringList {"новый план встречи", "план отпуска", "старый план"}));
        // Adding goes on after a read in the same batch, so a read must not end the batch or lose
        // what was waiting. Message 5 is then removed before it was ever committed, and it is
        // missing from the list after the commit.
        QVERIFY(index->add(textOf(kTeamChat, 5, 1700000500, QStringLiteral("план обеда"))));
        QVERIFY(index->add(textOf(kTeamChat, 4, 1700000400, QStringLiteral("план на завтра"))));
        QCOMPARE(index->messageIds(kTeamChat).size(), 5);
        QVERIFY(index->message(kTeamChat, 4));
        QVERIFY(index->remove(kTeamChat, 5));
        QVERIFY(index->add(textOf(kTeamChat, 7, 1700000700, QStringLiteral("план ремонта"))));
        QVERIFY(index->add(textOf(kTeamChat, 6, 1700000600, QStringLiteral("план выпуска"))));
        QVERIFY(index->commit());
        QCOMPARE(texts(search(*index, QStringLiteral("план"))),
                 (QStringList {"план ремонта", "план выпуска", "план на завтра", "новый план встречи",
                               "план отпуска", "старый план"}));
        QVERIFY(index->begin());
        QVERIFY(index->add(textOf(kBobDialog, 8, 1700000900, QStringLiteral("план побега"))));
        QVERIFY(index->add(textOf(kBobDialog, 9, 1700000800, QStringLiteral("план Б"))));
        // Drops messages 8 and 9 and leaves the six held before: 1, 2, 3, 4, 6 and 7.
        index->rollback();
        QCOMPARE(index->messageCount(), 6);
        QVERIFY(search(*index, QStringLiteral("побега")).hits.isEmpty());
        // add refuses an id that is already held, so its success here shows that the rollback also
        // forgot the reference of message 9, not just its text.
        QVERIFY(index->add(textOf(kBobDialog, 9, 1700000800, QStringLiteral("план Б"))));
        QCOMPARE(index->messageIds(kBobDialog), QVector<int> {9});
        QVERIFY(!index->isDamaged());
        index.reset();
        QVERIFY(onFile(path(), "INSERT INTO terms(terms, rank) VALUES('integrity-check', 0)"));
    }

    void withinOneConversation()
    {
        auto index = freshIndex();
        QVERIFY(index);
        QVERIFY(index->add(textOf(kTeamChat, 1, 100, QStringLiteral("план на неделю"))));
        QVERIFY(index->add(textOf(kBobDialog, 2, 200, QStringLiteral("план отпуска"))));
        QCOMPARE(texts(search(*index, QStringLiteral("план"), SearchScope::within(kBobDialog))),
                 QStringList {"план отпуска"});
        QCOMPARE(texts(search(*index, QStringLiteral("план"), SearchScope::within(kTeamChat))),
                 QStringList {"план на неделю"});
        // A chat with the number of Bob's dialog. It holds nothing, so a hit here would mean that
        // the two kinds are mixed up.
        QCOMPARE(texts(search(*index, QStringLiteral("план"),
                              SearchScope::within({ConversationRef::Kind::Chat, 2}))),
                 QStringList());
        QCOMPARE(search(*index, QStringLiteral("план")).hits.size(), 2);
    }

    void heldOnce()
    {
        auto index = freshIndex();
        QVERIFY(index);
        QVERIFY(index->add(textOf(kTeamChat, 9, 100, QStringLiteral("первый текст"))));
        // The same message again (a page that came twice), or a made-up text
        // under its id: the first stays.
        QVERIFY(!index->add(textOf(kTeamChat, 9, 100, QStringLiteral("первый текст"))));
        // add gives false and changes nothing, neither text nor time. Had the time become 300,
        // this message would come before the dialog's one at 200 in the list below.
        QVERIFY(!index->add(textOf(kTeamChat, 9, 300, QStringLiteral("подменённый текст"))));
        // The same id in another conversation is another message.
        QVERIFY(index->add(textOf(kBobDialog, 9, 200, QStringLiteral("текст диалога"))));
        QCOMPARE(index->messageCount(), 2);
        QCOMPARE(texts(search(*index, QStringLiteral("текст"))),
                 (QStringList {"текст диалога", "первый текст"}));
        QVERIFY(search(*index, QStringLiteral("подменённый")).hits.isEmpty());
    }

    void removals_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("one message") << false;
        QTest::newRow("the conversation") << true;
    }
    // Runs the same checks after removing one message and after removing a whole conversation. The
    // word пароль stands in all three texts, so the number of hits tells what is left: two
    // messages in the first case, Bob's one in the second.
    void removals()
    {
        QFETCH(bool, whole);
        auto index = freshIndex();
        QVERIFY(index);
        QVERIFY(index->add(textOf(kTeamChat, 1, 100, QStringLiteral("секретный пароль сервера"))));
        QVERIFY(index->add(textOf(kTeamChat, 2, 200, QStringLiteral("обычный пароль"))));
        QVERIFY(index->add(textOf(kBobDialog, 3, 300, QStringLiteral("пароль от почты"))));
        if (whole)
            QCOMPARE(index->removeConversation(kTeamChat), 2);
        else
            QVERIFY(index->remove(kTeamChat, 1));
        // Removing what is already gone, or was never there, answers false and is not an error.
        // The count after it must not drop again.
        QVERIFY(!index->remove(kTeamChat, 1));
        QVERIFY(!index->remove(kTeamChat, 77));
        QCOMPARE(index->messageCount(), whole ? 1 : 2);
        QVERIFY(search(*index, QStringLiteral("секретный")).hits.isEmpty());
        QCOMPARE(search(*index, QStringLiteral("пароль")).hits.size(), whole ? 1 : 2);
        QCOMPARE(index->messageIds(kTeamChat), whole ? QVector<int>() : QVector<int> {2});
        // Terms that outlive their message count as damage, as damageIsFound shows. After the
        // searches above, this tells that the removal took the terms out together with the text.
        QVERIFY(!index->isDamaged());
        index.reset();
        QVERIFY(onFile(path(), "INSERT INTO terms(terms, rank) VALUES('integrity-check', 0)"));
        // The same answers from a newly opened file show that the removal was written and did not
        // live only in the first object.
        index = reopened();
        QVERIFY(index);
        QCOMPARE(index->messageCount(), whole ? 1 : 2);
        QVERIFY(search(*index, QStringLiteral("секретный")).hits.isEmpty());
    }

    // The references of the messages added last wait in a small table and
    // move to the large one in one pass: a message is held once, found by
    // its id and removed whichever table holds its reference, before and
    // after the move and after reopening.
    void referencesBeforeAndAfterTheirMove()
    {
        auto index = freshIndex();
        QVERIFY(index);
        const int moved = MessageIndex::kRecentReferences;
        const int total = moved + 301; // odd: the last one is the team chat's
        QVERIFY(index->begin());
        // Odd ids go to the team chat and even ones to Bob, so each conversation has references on
        // both sides of the move. With an odd total, Bob has total / 2 messages, rounded down.
        for (int id = 1; id <= total; ++id) {
            const ConversationRef &conversation = id % 2 ? kTeamChat : kBobDialog;
            QVERIFY(
                index->add(textOf(conversation, id, 1700000000 + id, QStringLiteral("заметка %1").arg(id))));
            // Commits every 5000 messages, so the references pass the limit over several batches
            // and not within a single one.
            if (id % 5000 == 0) {
                QVERIFY(index->commit());
                QVERIFY(index->begin());
            }
        }
        QVERIFY(index->commit());
        index.reset();
        index = reopened();
        QVERIFY(index);
        QCOMPARE(index->messageCount(), total);
        // One whose reference moved, one whose reference has not.
        for (const int id : {1, total}) {
            // The id is held, so the add must be refused even though its time and text are new. If
            // only one of the two tables were asked, one of these two ids would be taken a second
            // time.
            QVERIFY(!index->add(textOf(kTeamChat, id, 1600000000, QStringLiteral("подмена"))));
            const std::optional<IndexedMessage> held = index->message(kTeamChat, id);
            QVERIFY(held);
            QCOMPARE(held->text, QStringLiteral("заметка %1").arg(id));
            QVERIFY(index->remove(kTeamChat, id));
            QVERIFY(!index->message(kTeamChat, id));
            QVERIFY(!index->remove(kTeamChat, id));
        }
        QCOMPARE(index->messageCount(), total - 2);
        QVERIFY(search(*index, QStringLiteral("подмена")).hits.isEmpty());
        // The list has to draw on both tables. The set of ids being as large as the list shows
        // that none is given twice.
        const QVector<int> ids = index->messageIds(kBobDialog);
        QCOMPARE(ids.size(), total / 2);
        QCOMPARE(QSet<int>(ids.cbegin(), ids.cend()).size(), total / 2);
        QCOMPARE(index->removeConversation(kBobDialog), total / 2);
        QCOMPARE(index->messageCount(), total - 2 - total / 2);
        // Bob's first and last messages are both gone, the last one being total - 1 because total
        // is odd. Message 3 of the team chat shows that the removal kept to one conversation.
        QVERIFY(!index->message(kBobDialog, 2));
        QVERIFY(!index->message(kBobDialog, total - 1));
        QVERIFY(index->message(kTeamChat, 3));
        QVERIFY(!index->isDamaged());
    }

    // An index written by an earlier version: the opening says so and changes
    // nothing; once deleted, a new one opens.
    void earlierFormatIsToBeRebuilt_data()
    {
        QTest::addColumn<QByteArray>("tables");
        // A full-text table without content: it keeps the terms and the rows they belong to, not
        // the text, and with detail=none not even the positions of words. These statements are a
        // record of earlier formats, so they stay as they are when today's format changes.
        const QByteArray fts
            = "CREATE VIRTUAL TABLE terms USING fts5(t, content='', detail=none, columnsize=0, "
              "tokenize='ascii');";
        const QByteArray meta = "CREATE TABLE meta(name TEXT PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;"
                                "CREATE TABLE conversation(tag INTEGER PRIMARY KEY, data BLOB NOT NULL);";
        // Format 1 differs from the two below in having neither recent_ref nor settled_ref. The
        // test uses this to see whether opening the file added tables to it.
        QTest::newRow("format 1, a unique index of the body") << meta
                + "CREATE TABLE body(row INTEGER PRIMARY KEY, ref INTEGER NOT NULL UNIQUE, "
                  "data BLOB NOT NULL);"
                + fts
                + "INSERT INTO meta VALUES('format', '1'), ('key', 'wrapped-for-the-account'), "
                  "('check', zeroblob(16));";
        QTest::newRow("format 3, terms of 64 bits") << meta
                + "CREATE TABLE body(row INTEGER PRIMARY KEY, ref INTEGER NOT NULL, data BLOB NOT NULL);"
                  "CREATE TABLE recent_ref(ref INTEGER PRIMARY KEY, row INTEGER NOT NULL) WITHOUT ROWID;"
                  "CREATE TABLE settled_ref(ref INTEGER PRIMARY KEY, row INTEGER NOT NULL) WITHOUT ROWID;"
                + fts
                + "INSERT INTO meta VALUES('format', '3'), ('key', 'wrapped-for-the-account'), "
                  "('check', zeroblob(16));"
                  "INSERT INTO settled_ref VALUES(4294967297, 54400000000);"
                  "INSERT INTO terms(rowid, t) VALUES(54400000000, 'mfrggzdfmztwq aebagbafaydqq');";
        QTest::newRow("format 4, separate 4- and 5-letter beginnings") << meta
                + "CREATE TABLE body(row INTEGER PRIMARY KEY, ref INTEGER NOT NULL, data BLOB NOT NULL);"
                  "CREATE TABLE recent_ref(ref INTEGER PRIMARY KEY, row INTEGER NOT NULL) WITHOUT ROWID;"
                  "CREATE TABLE settled_ref(ref INTEGER PRIMARY KEY, row INTEGER NOT NULL) WITHOUT ROWID;"
                + fts
                + "INSERT INTO meta VALUES('format', '4'), ('key', 'wrapped-for-the-account'), "
                  "('check', zeroblob(16));"
                  "INSERT INTO settled_ref VALUES(4294967297, 54400000000);"
                  "INSERT INTO terms(rowid, t) VALUES(54400000000, 'mfrggzdf aebagbaf');";
    }

    void earlierFormatIsToBeRebuilt()
    {
        QFETCH(QByteArray, tables);
        MessageIndex::removeFiles(path());
        // This body row has the same ref and row numbers that formats 3 and 4 put in settled_ref
        // and terms, so the tables of each old file agree with each other and the format is the
        // one thing to object to.
        const QByteArray made = "PRAGMA journal_mode=WAL;" + tables
            + "INSERT INTO body VALUES(54400000000, 4294967297, x'00112233');";
        QVERIFY(onFile(path(), made.constData()));
        {
            MessageIndex index;
            // Outdated is a status of its own: the index is left closed and is not marked as
            // damaged, so a caller can tell a file to be rebuilt from a broken one.
            QCOMPARE(index.open(path()), MessageIndex::Status::Outdated);
            QVERIFY(!index.isOpen());
            QVERIFY(!index.isDamaged());
        }
        // The old row table can still be read, so opening deleted nothing. A select from a missing
        // table is an error and gives false, so the check below expects false for format 1 and
        // true for formats 3 and 4, which brought recent_ref with them.
        QVERIFY(onFile(path(), "SELECT ref FROM body"));
        // No table of today's format was added to it.
        QCOMPARE(onFile(path(), "SELECT ref FROM recent_ref"), tables.contains("recent_ref"));
        QVERIFY(MessageIndex::removeFiles(path()));
        MessageIndex index;
        QCOMPARE(index.open(path()), MessageIndex::Status::NoKey);
        QCOMPARE(index.initialise(m_key, QByteArrayLiteral("wrapped")), MessageIndex::Status::Ok);
        QVERIFY(index.add(textOf(kBobDialog, 1, 100, QStringLiteral("новый индекс"))));
        QCOMPARE(texts(search(index, QStringLiteral("индекс"))), QStringList {"новый индекс"});
    }

    void reopenedWithItsKeyOnly()
    {
        {
            auto index = freshIndex();
            QVERIFY(index);
            QVERIFY(index->add(textOf(kBobDialog, 5, 100, QStringLiteral("договорились на среду"))));
            // The state is a string of bytes that the index keeps for a conversation without
            // looking into it. It has to come back unchanged after the file is reopened and
            // unlocked.
            QVERIFY(index->setConversationState(kBobDialog, QByteArrayLiteral("walk state")));
        }
        MessageIndex index;
        QCOMPARE(index.open(path()), MessageIndex::Status::Ok);
        // The wrapped key can be read while the index is still locked. It has to be, since it is
        // kept for getting at the master key that unlock needs.
        QCOMPARE(index.wrappedKey(), QByteArrayLiteral("wrapped-for-the-account"));
        // A wrong key leaves the index open but locked: a search finds nothing and an add is
        // refused. The same object must still take the right key afterwards, and the count of 1
        // shows that the refused message left no trace.
        QCOMPARE(index.unlock(IndexKeys::randomMasterKey()), MessageIndex::Status::WrongKey);
        QVERIFY(!index.isUnlocked());
        QVERIFY(search(index, QStringLiteral("среду")).hits.isEmpty());
        QVERIFY(!index.add(textOf(kBobDialog, 6, 100, QStringLiteral("без ключа"))));
        QCOMPARE(index.unlock(m_key), MessageIndex::Status::Ok);
        QCOMPARE(index.messageCount(), 1);
        // среда finds среду because both forms share a stem, so stems too are found again after
        // reopening.
        QCOMPARE(texts(search(index, QStringLiteral("среда"))), QStringList {"договорились на среду"});
        QCOMPARE(index.conversationState(kBobDialog), QByteArrayLiteral("walk state"));
        QCOMPARE(index.conversations(), QVector<ConversationRef> {kBobDialog});
    }

    // Memory handed back in a quiet moment, even while a batch is open,
    // loses nothing of the batch and leaves every text findable.
    void memoryHandedBackMidBatch()
    {
        auto index = freshIndex();
        QVERIFY(index);
        QVERIFY(index->begin());
        for (int id = 1; id <= 300; ++id)
            QVERIFY(
                index->add(textOf(kTeamChat, id, 1700000000 + id, QStringLiteral("отчёт номер %1").arg(id))));
        // Called with 300 messages not yet committed. The batch must stay open, as the next add
        // and the commit belong to it, and the total of 301 shows that nothing on either side of
        // the call was lost.
        index->releaseMemory();
        QVERIFY(index->add(textOf(kBobDialog, 7, 1700009000, QStringLiteral("отчёт готов"))));
        QVERIFY(index->commit());
        index->releaseMemory();
        QCOMPARE(index->messageCount(), 301);
        QCOMPARE(texts(search(*index, QStringLiteral("готов"))), QStringList {"отчёт готов"});
        QCOMPARE(texts(search(*index, QStringLiteral("номер 150"))), QStringList {"отчёт номер 150"});
    }

    // Whatever is read from the folder without the key tells no word, no
    // name and no number that was written.
    void compactTextRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("russian") << QStringLiteral("Ёжик «в тумане» — №5…");
        QTest::newRow("ascii") << QStringLiteral("Build 15:00, see https://x.invalid/?q=1");
        QTest::newRow("other scripts and emoji") << QStringLiteral("Grüße, 你好 \U0001F600 ok");
        // The length of 6 is given because a null character would otherwise end the string after
        // its first letter.
        QTest::newRow("nul and controls") << QString::fromUtf16(u"a\u0000b\tc\n", 6);
        // The letter ü is neither Russian nor ASCII and comes twice between Russian words, so the
        // stored form has to leave its usual alphabet and return to it more than once in one text.
        QTest::newRow("escape in the middle") << QStringLiteral("да ü да ü");
    }
    void compactTextRoundTrip()
    {
        QFETCH(QString, text);
        auto index = freshIndex();
        QVERIFY(index);
        QVERIFY(index->add(textOf(kTeamChat, 1, 100, text)));
        // Read by id and not through a search, so the comparison is about how the text is stored
        // and not about how its words are indexed.
        const std::optional<IndexedMessage> stored = index->message(kTeamChat, 1);
        QVERIFY(stored);
        QCOMPARE(stored->text, text);
    }

    void nothingReadableOnDisk()
    {
        // Words in two alphabets and a long number, so that neither texts, terms nor digits can
        // slip through in plain form. One of them is also stored below as a conversation's state,
        // which covers that table too.
        const QStringList secrets {"Квартальный", "бюджет",      "утверждён",
                                   "Zephyrine",   "mississippi", "4815162342"};
        {
            auto index = freshIndex();
            QVERIFY(index);
            QVERIFY(index->begin());
            for (int i = 0; i < 300; ++i)
                QVERIFY(index->add(
                    textOf(i % 2 ? kTeamChat : kBobDialog, 100 + i, 1700000000 + i,
                           secrets.join(QLatin1Char(' ')) + QStringLiteral(" ") + QString::number(i))));
            QVERIFY(index->commit());
            QVERIFY(index->setConversationState(kTeamChat, QByteArrayLiteral("Zephyrine")));
            // Read while still open: the journal holds the newest pages.
            QByteArray files;
            // Reads every file in the folder, which takes in whatever SQLite keeps beside the
            // database as well as the files of other tests.
            QDirIterator it(m_folder.path(), QDir::Files);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                files += file.readAll();
            }
            // Searching an empty buffer would find no secret and pass, so the test first makes
            // sure that a fair amount was read.
            QVERIFY(files.size() > 10000);
            for (const QString &secret : secrets) {
                // Each word is looked for as written, in lower and in upper case, since an index
                // may fold case before it stores a term. Both UTF-8 and the two-byte units of
                // QString are tried.
                for (const QString &form : {secret, secret.toLower(), secret.toUpper()}) {
                    QVERIFY2(!files.contains(form.toUtf8()), qPrintable(form));
                    QVERIFY2(!files.contains(
                                 QByteArray(reinterpret_cast<const char *>(form.utf16()), form.size() * 2)),
                             qPrintable(form));
                }
            }
        }
    }

    // AES-GCM under one key for the index's whole life: a nonce used twice
    // would give away both texts. Nonces are drawn many at a time, so the
    // boxes span several draws and two openings of the file.
    void everyBoxHasItsOwnNonce()
    {
        {
            auto index = freshIndex();
            QVERIFY(index);
            QVERIFY(index->begin());
            for (int i = 1; i <= 300; ++i)
                QVERIFY(index->add(textOf(kTeamChat, i, 1700000000 + i, QStringLiteral("текст %1").arg(i))));
            QVERIFY(index->commit());
        }
        {
            // The second opening starts with no memory of the nonces of the first. Here each add
            // also stands alone, without a batch around it.
            auto index = reopened();
            QVERIFY(index);
            for (int i = 301; i <= 400; ++i)
                QVERIFY(index->add(textOf(kBobDialog, i, 1700000000 + i, QStringLiteral("ещё %1").arg(i))));
        }
        sqlite3 *database = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &database), SQLITE_OK);
        sqlite3_stmt *select = nullptr;
        // Each box begins with its 12-byte nonce. SQL counts from 1, and on a blob substr counts
        // bytes.
        QCOMPARE(sqlite3_prepare_v2(database, "SELECT substr(data, 1, 12) FROM body", -1, &select, nullptr),
                 SQLITE_OK);
        QSet<QByteArray> nonces;
        int boxes = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            ++boxes;
            // The bytes belong to SQLite and last only until the next step, so they are copied
            // into the set. A nonce used twice makes the set smaller than the number of boxes.
            nonces.insert(QByteArray(static_cast<const char *>(sqlite3_column_blob(select, 0)),
                                     sqlite3_column_bytes(select, 0)));
        }
        sqlite3_finalize(select);
        sqlite3_close(database);
        QCOMPARE(boxes, 400);
        QCOMPARE(nonces.size(), 400);
        // Twelve zero bytes would mean a box sealed with a nonce that had never been filled in.
        QVERIFY(!nonces.contains(QByteArray(12, '\0')));
    }

    void damageIsFound_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("cut short") << "truncated";
        QTest::newRow("a sealed row changed") << "row";
        QTest::newRow("a conversation changed") << "conversation";
        QTest::newRow("terms without their message") << "orphan";
    }
    // Each case spoils a finished and closed index in one way, then opens it and, if it opens,
    // searches all of it. The damage must be noticed by the end, and afterwards the file can be
    // deleted and a new index made in its place.
    void damageIsFound()
    {
        QFETCH(QString, damage);
        {
            auto index = freshIndex();
            QVERIFY(index);
            QVERIFY(index->begin());
            for (int i = 1; i <= 2000; ++i)
                QVERIFY(index->add(
                    textOf(kTeamChat, i, 1700000000 + i, QStringLiteral("отчёт %1 готов").arg(i))));
            QVERIFY(index->commit());
        }
        QFile file(path());
        if (damage == QLatin1String("garbage")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(8192, '\x5a'));
            file.close();
        } else if (damage == QLatin1String("truncated")) {
            QVERIFY(file.resize(file.size() / 2));
        } else if (damage == QLatin1String("row")) {
            // The data is replaced by zeros of the same length, so the database itself is still
            // well formed. What gives the change away is that the sealed box no longer opens.
            QVERIFY(onFile(
                path(),
                "UPDATE body SET data = zeroblob(length(data)) WHERE row = (SELECT max(row) FROM body)"));
        } else if (damage == QLatin1String("conversation")) {
            QVERIFY(onFile(path(), "UPDATE conversation SET data = zeroblob(length(data))"));
        } else {
            // The terms stay behind and still point at the deleted row, so a search comes upon a
            // match that has no message.
            QVERIFY(onFile(path(), "DELETE FROM body WHERE row = (SELECT max(row) FROM body)"));
        }
        // Found when opening, or at the latest by a search over the whole index.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("MessageIndex: .*")));
        MessageIndex index;
        // Some damage already stops the opening or the unlocking. The search is then left out, and
        // isDamaged has to be true without it.
        const MessageIndex::Status opened = index.open(path());
        if (opened == MessageIndex::Status::Ok && index.unlock(m_key) == MessageIndex::Status::Ok) {
            // Goes through all 2000 matches, up to 500 a page, until damage is reported or no page
            // is left. Looking at one page alone could miss a bad row further back.
            for (qint64 before = MessageIndex::kNewest; !index.isDamaged();) {
                const MessageIndex::Page page
                    = index.search(SearchQuery::parse(QStringLiteral("отчёт"), index.stemmer()),
                                   SearchScope::everywhere(), 500, before, 100000);
                if (!page.more)
                    break;
                before = page.nextBefore;
            }
        }
        QVERIFY2(index.isDamaged(), qPrintable(damage));
        // This object lives to the end of the function, so it has to let go of the file itself
        // before the file is deleted and made anew.
        index.close();
        QVERIFY(MessageIndex::removeFiles(path()));
        QVERIFY(!QFile::exists(path()));
        QVERIFY(freshIndex());
    }

    // A writer killed at any moment loses at most its batch under way, and
    // the index it leaves opens, unlocks and answers.
    void killedWhileIndexing()
    {
        MessageIndex::removeFiles(path());
        // Kept from round to round, because the files are removed once, before the loop. Each new
        // writer goes on with the index the last one left, and the number it prints is the total
        // in the index.
        int reported = 0;
        for (int round = 0; round < 3; ++round) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The writer is a program of its own, so killing it ends it without any cleaning up.
            // It gets the master key in hex, which is why reopened can unlock the index here.
            writer.start(QStringLiteral(SEARCH_INDEX_WRITER), {path(), QString::fromLatin1(m_key.toHex())});
            QVERIFY(writer.waitForStarted());
            // Killed after a few batches, at a moment that differs each round.
            const int batches = 3 + round * 2;
            int seen = 0;
            while (seen < batches) {
                // False comes back when the writer ends or stays silent for a minute. Without this
                // check the loop would wait for ever on a writer that had died.
                QVERIFY2(writer.waitForReadyRead(60000), "the writer stopped");
                while (writer.canReadLine()) {
                    reported = writer.readLine().trimmed().toInt();
                    ++seen;
                }
            }
            // Waits 0, 7 and 14 milliseconds, so that the kill falls at a different point of the
            // batch under way.
            QTest::qWait(round * 7);
            writer.kill();
            // Lines printed just before the kill may still wait in the pipe. They are read after
            // the end, as reported would otherwise lag behind and the upper limit below would be
            // too low.
            QVERIFY(writer.waitForFinished());
            while (writer.canReadLine())
                reported = writer.readLine().trimmed().toInt();

            auto index = reopened();
            QVERIFY2(index, "the index left behind does not open");
            // A batch is 200 messages. After a report of 600 the index may hold 600, or 800 if the
            // kill came between a commit and its report. A total that is no multiple of 200 would
            // mean that part of a batch had been kept.
            QVERIFY(index->messageCount() >= reported);
            QVERIFY(index->messageCount() <= reported + 200);
            QCOMPARE(index->messageCount() % 200, 0);
            QVERIFY(!search(*index, QStringLiteral("отчёт")).hits.isEmpty());
            QVERIFY(!index->isDamaged());
        }
        QVERIFY(onFile(path(), "INSERT INTO terms(terms, rank) VALUES('integrity-check', 0)"));
    }
};

// A class with Q_OBJECT in a source file needs its generated moc code included after the class
// definition, as done below. Without it the test would not link.
QUORVEL_TEST_GUILESS_MAIN(TestMessageIndex)
#include "tst_message_index.moc"
