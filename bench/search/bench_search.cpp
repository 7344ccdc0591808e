// The message index on one core beside a plain SQLite FTS5 index of the same
// texts (unicode61 without diacritics, prefixes of 2 to 4 letters, the texts
// stored as they are, nothing encrypted), built and asked in turns so that
// both see the same load: indexes N messages (default 1,000,000) of a made-up
// team's chatter in transactions of 1,000, each batch into both (which one
// first alternates), then asks queries of six kinds, each query of both in
// turn, and times the first 50 results. Prints indexing messages per second
// (processor time of the indexing thread, the making of texts not counted)
// for both and their ratio, both sizes beside the size of the texts, and per
// kind of query the median and 90th percentile of both and their ratios.
//
// The plain side is asked what our matching asks, as closely as FTS5 can: a
// word of three letters or more as a prefix ("word"*), a shorter one as it
// is, a phrase as its words in order (stems are ours only).
//
// Usage: bench_search [messages] [--folder DIR] [--keep] [--no-plain] [--walk-order] [--query Q ...]
//   --folder DIR  where the indexes go (default: a temporary folder)
//   --keep        indexes already in DIR of that size are queried, not rebuilt
//   --no-plain    our index only
//   --walk-order  ours is given each batch newest first, as the history walk
//                 hands it pages (the plain side still oldest first, its best)
//   --query Q     only this query (again and again), its times under "very common"

#include "../support/Chatter.h"
#include "../support/Timing.h"
#include "IndexKeys.h"
#include "MessageIndex.h"
#include "SearchQuery.h"
#include "SearchText.h"
#include "WordStemmer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using bench::Chatter;

qint64 fileSize(const QString &path)
{
    qint64 size = 0;
    for (const QString &name : {path, path + QStringLiteral("-wal")})
        size += QFileInfo(name).size();
    return size;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(p * values.size()))];
}

// The plain FTS5 index the figures are set against.
class PlainIndex
{
public:
    ~PlainIndex() { close(); }

    bool open(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_database,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            return false;
        // The settings our index runs with, where they apply.
        return exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL")
            && exec("PRAGMA cache_size=-16000") && exec("PRAGMA wal_autocheckpoint=4000")
            && exec("CREATE VIRTUAL TABLE IF NOT EXISTS plain USING fts5(text, tokenize='unicode61 "
                    "remove_diacritics 2', prefix='2 3 4')")
            && sqlite3_prepare_v2(m_database, "INSERT INTO plain(rowid, text) VALUES(?, ?)", -1, &m_insert,
                                  nullptr)
            == SQLITE_OK
            && sqlite3_prepare_v2(m_database,
                                  "SELECT rowid, text FROM plain WHERE plain MATCH ? ORDER BY rowid DESC "
                                  "LIMIT 50",
                                  -1, &m_query, nullptr)
            == SQLITE_OK;
    }

    void close()
    {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_query);
        m_insert = m_query = nullptr;
        if (m_database)
            sqlite3_close_v2(m_database);
        m_database = nullptr;
    }

    int count()
    {
        sqlite3_stmt *select = nullptr;
        int rows = -1;
        if (sqlite3_prepare_v2(m_database, "SELECT count(*) FROM plain", -1, &select, nullptr) == SQLITE_OK
            && sqlite3_step(select) == SQLITE_ROW)
            rows = sqlite3_column_int(select, 0);
        sqlite3_finalize(select);
        return rows;
    }

    bool exec(const char *sql)
    {
        return sqlite3_exec(m_database, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    void add(qint64 row, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_reset(m_insert);
        sqlite3_bind_int64(m_insert, 1, row);
        sqlite3_bind_text(m_insert, 2, utf8.constData(), utf8.size(), SQLITE_STATIC);
        sqlite3_step(m_insert);
    }

    // The first 50 results, their texts read; -1 when FTS5 refuses the query.
    int search(const QByteArray &match)
    {
        sqlite3_reset(m_query);
        sqlite3_bind_text(m_query, 1, match.constData(), match.size(), SQLITE_STATIC);
        int rows = 0;
        int code = SQLITE_OK;
        qint64 length = 0;
        while ((code = sqlite3_step(m_query)) == SQLITE_ROW) {
            length += sqlite3_column_bytes(m_query, 1);
            ++rows;
        }
        return code == SQLITE_DONE && length >= 0 ? rows : -1;
    }

    // The query as FTS5 writes it: every part ANDed, a phrase's words joined
    // with "+", a word of three letters or more as a prefix.
    static QByteArray matchOf(const QString &query, WordStemmer &stemmer)
    {
        QByteArray match;
        const SearchQuery parsed = SearchQuery::parse(query, stemmer);
        for (const SearchQuery::Part &part : parsed.parts()) {
            if (!match.isEmpty())
                match += " AND ";
            QByteArray phrase;
            for (const SearchQuery::Word &word : part.words) {
                if (!phrase.isEmpty())
                    phrase += " + ";
                phrase += '"' + word.folded.toUtf8() + '"';
                if (word.folded.size() >= 3)
                    phrase += '*';
            }
            match += phrase;
        }
        return match;
    }

private:
    sqlite3 *m_database = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_query = nullptr;
};

enum Kind { Word, Prefix, TwoWords, Phrase, Rare, VeryCommon, KindCount };
const char *const kKindNames[] = {"word", "prefix", "two words", "phrase", "rare", "very common"};

// A query of the kind made from a message's text; empty when the text has
// nothing of that kind.
QString queryOf(Kind kind, const QString &text, Chatter &chatter, QRandomGenerator &pick)
{
    const QVector<SearchText::Word> words = SearchText::words(text);
    if (words.isEmpty())
        return {};
    const auto piece = [&text, &words](int first, int last) {
        return text.mid(words.at(first).start,
                        words.at(last).start + words.at(last).length - words.at(first).start);
    };
    const int one = int(pick.bounded(words.size()));
    switch (kind) {
    case Word:
        return piece(one, one);
    case Prefix:
        return text.mid(words.at(one).start, std::min(words.at(one).length, 3 + int(pick.bounded(3))));
    case TwoWords:
        return piece(one, one) + QLatin1Char(' ')
            + piece(int(pick.bounded(words.size())), int(pick.bounded(words.size())))
                  .section(QLatin1Char(' '), 0, 0);
    case Phrase: {
        const int last = std::min(words.size() - 1, one + 2);
        return QLatin1Char('"') + piece(std::max(0, last - 2), last) + QLatin1Char('"');
    }
    case Rare:
        return chatter.rareWord();
    default:
        break;
    }
    // A very common word (one or two letters: "и", "в", "на") with its
    // neighbours, the last one still being typed: as a phrase and as words.
    for (int i = 1; i + 1 < words.size(); ++i) {
        const int at = (one + i) % (words.size() - 1);
        if (at == 0 || words.at(at).folded.size() > 2 || words.at(at - 1).folded.size() < 3)
            continue;
        const SearchText::Word &next = words.at(at + 1);
        const QString typed
            = piece(at - 1, at) + QLatin1Char(' ') + text.mid(next.start, std::min(next.length, 4));
        return pick.bounded(2) ? QLatin1Char('"') + typed + QLatin1Char('"') : typed;
    }
    return {};
}

struct Times
{
    std::vector<double> ours;
    std::vector<double> plain;
    int oursEmpty = 0;
    int plainEmpty = 0;
    double slowest = 0;
    QString slowestQuery;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int count = 1000000;
    QString folder;
    bool keep = false;
    bool withPlain = true;
    bool walkOrder = false;
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--folder") && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (argument == QLatin1String("--keep"))
            keep = true;
        else if (argument == QLatin1String("--no-plain"))
            withPlain = false;
        else if (argument == QLatin1String("--walk-order"))
            walkOrder = true;
        else if (argument == QLatin1String("--query") && i + 1 < argc)
            only << QString::fromLocal8Bit(argv[++i]);
        else
            count = argument.toInt();
    }
    QTemporaryDir temporary;
    if (folder.isEmpty())
        folder = temporary.path();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/index.db");
    const QString plainPath = folder + QStringLiteral("/plain.db");
    const QByteArray key = QByteArray(IndexKeys::kMasterKeySize, '\x42');
    const int conversations = 300;
    const qint64 start = 1700000000;
    // About two years of a busy team: a message every minute on average.
    const qint64 step = 60;

    Chatter chatter(2026);
    QStringList samples; // texts the queries are made of
    qint64 textBytes = 0;
    MessageIndex index;
    PlainIndex plain;
    MessageIndex::Status status = index.open(path);
    const bool kept = keep && status == MessageIndex::Status::Ok
        && index.unlock(key) == MessageIndex::Status::Ok && index.messageCount() == count
        && (!withPlain || (plain.open(plainPath) && plain.count() == count));
    if (kept) {
        std::printf("indexes of %d messages kept in %s\n", count, qPrintable(folder));
        for (int i = 0; i < count; ++i) {
            const QString text = chatter.message();
            textBytes += text.toUtf8().size();
            if ((i + 1) % 997 == 0)
                samples << text;
        }
    } else {
        index.close();
        plain.close();
        MessageIndex::removeFiles(path);
        MessageIndex::removeFiles(plainPath);
        if (index.open(path) != MessageIndex::Status::NoKey
            || index.initialise(key, QByteArrayLiteral("wrapped")) != MessageIndex::Status::Ok
            || (withPlain && !plain.open(plainPath))) {
            std::fprintf(stderr, "cannot make the indexes in %s\n", qPrintable(folder));
            return 1;
        }
        bench::Sample spent;
        bench::Sample plainSpent;
        // As the index thread commits: up to 1,000 messages (or a second's
        // worth) in one transaction.
        const int batch = 1000;
        QRandomGenerator random(7);
        std::vector<IndexedMessage> messages(batch);
        for (int done = 0; done < count;) {
            const int n = std::min(batch, count - done);
            for (int i = 0; i < n; ++i) {
                IndexedMessage &message = messages[size_t(i)];
                const int id = done + i + 1;
                message.conversation = {id % 3 ? ConversationRef::Kind::Chat : ConversationRef::Kind::Dialog,
                                        1 + int(random.bounded(conversations))};
                message.messageId = id;
                message.authorId = 1 + int(random.bounded(40));
                message.time = start + qint64(id) * step + random.bounded(int(step));
                message.text = chatter.message();
                textBytes += message.text.toUtf8().size();
                if (id % 997 == 0)
                    samples << message.text;
            }
            const auto indexOurs = [&] {
                bench::Stopwatch watch;
                index.begin();
                for (int i = 0; i < n; ++i)
                    index.add(messages[size_t(walkOrder ? n - 1 - i : i)]);
                index.commit();
                const bench::Sample took = watch.elapsed();
                spent.wall += took.wall;
                spent.cpu += took.cpu;
            };
            const auto indexPlain = [&] {
                if (!withPlain)
                    return;
                bench::Stopwatch watch;
                plain.exec("BEGIN");
                for (int i = 0; i < n; ++i)
                    plain.add(messages[size_t(i)].time * 32, messages[size_t(i)].text);
                plain.exec("COMMIT");
                const bench::Sample took = watch.elapsed();
                plainSpent.wall += took.wall;
                plainSpent.cpu += took.cpu;
            };
            if ((done / batch) % 2) {
                indexOurs();
                indexPlain();
            } else {
                indexPlain();
                indexOurs();
            }
            done += n;
            if (done % 100000 == 0)
                std::fprintf(stderr, "  %d indexed, %.0f/s of processor time (plain FTS5 %.0f/s)\n", done,
                             done / spent.cpu * 1e3, withPlain ? done / plainSpent.cpu * 1e3 : 0.0);
        }
        std::printf("indexing: %d messages in %.1f s of processor time (%.1f s wall): %.0f messages/s "
                    "(goal >= 20,000)\n",
                    count, spent.cpu / 1e3, spent.wall / 1e3, count / spent.cpu * 1e3);
        if (withPlain)
            std::printf("indexing, plain FTS5: %.1f s of processor time (%.1f s wall): %.0f messages/s; ours "
                        "%.2f x plain (goal >= 0.8)\n",
                        plainSpent.cpu / 1e3, plainSpent.wall / 1e3, count / plainSpent.cpu * 1e3,
                        plainSpent.cpu / spent.cpu);
        index.close();
        if (index.open(path) != MessageIndex::Status::Ok || index.unlock(key) != MessageIndex::Status::Ok) {
            std::fprintf(stderr, "the index does not open again\n");
            return 1;
        }
        if (withPlain) {
            plain.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            plain.close();
            plain.open(plainPath);
        }
    }
    const qint64 size = fileSize(path);
    std::printf("size: index %.1f MB, texts %.1f MB (UTF-8): %.2f x (goal <= 3)\n", size / 1e6,
                textBytes / 1e6, double(size) / double(textBytes));
    if (withPlain) {
        const qint64 plainSize = fileSize(plainPath);
        std::printf("size, plain FTS5 (texts included): %.1f MB: %.2f x the texts; ours %.2f x plain\n",
                    plainSize / 1e6, double(plainSize) / double(textBytes), double(size) / double(plainSize));
    }

    // The queries: 60 of each kind, made from the sampled texts (a rare word
    // from the vocabulary's long tail), asked of both in turn.
    QRandomGenerator pick(11);
    std::vector<std::pair<Kind, QString>> queries;
    for (const QString &query : qAsConst(only)) {
        for (int i = 0; i < 20; ++i)
            queries.emplace_back(VeryCommon, query);
    }
    for (int kind = 0; kind < KindCount && only.isEmpty(); ++kind) {
        int made = 0;
        for (int i = kind; i < samples.size() && made < 60; i += 3) {
            const QString query = queryOf(Kind(kind), samples.at(i), chatter, pick);
            if (!query.isEmpty()) {
                queries.emplace_back(Kind(kind), query);
                ++made;
            }
        }
    }
    std::vector<Times> times(KindCount);
    std::vector<double> allOurs;
    std::vector<double> allOursCpu;
    for (size_t i = 0; i < queries.size(); ++i) {
        const Kind kind = queries[i].first;
        const QString &query = queries[i].second;
        Times &kindTimes = times[size_t(kind)];
        const auto askOurs = [&] {
            bench::Stopwatch watch;
            const MessageIndex::Page page
                = index.search(SearchQuery::parse(query, index.stemmer()), SearchScope::everywhere(), 50);
            const bench::Sample took = watch.elapsed();
            kindTimes.ours.push_back(took.wall);
            allOurs.push_back(took.wall);
            allOursCpu.push_back(took.cpu);
            kindTimes.oursEmpty += page.hits.isEmpty() ? 1 : 0;
            if (took.wall > kindTimes.slowest) {
                kindTimes.slowest = took.wall;
                kindTimes.slowestQuery = query;
            }
        };
        const auto askPlain = [&] {
            if (!withPlain)
                return;
            const QByteArray match = PlainIndex::matchOf(query, index.stemmer());
            bench::Stopwatch watch;
            const int rows = plain.search(match);
            kindTimes.plain.push_back(watch.elapsed().wall);
            kindTimes.plainEmpty += rows <= 0 ? 1 : 0;
        };
        if (i % 2) {
            askOurs();
            askPlain();
        } else {
            askPlain();
            askOurs();
        }
    }
    std::printf("queries: %d, first 50 results: median %.2f ms, 90th percentile %.2f ms, slowest %.1f ms; "
                "processor time median %.2f ms (goal: every query <= 20 ms)\n",
                int(queries.size()), percentile(allOurs, 0.5), percentile(allOurs, 0.9),
                *std::max_element(allOurs.begin(), allOurs.end()), percentile(allOursCpu, 0.5));
    std::printf("%-12s %5s %9s %9s %9s %12s %12s %8s %8s  %s\n", "kind", "asked", "median", "p90", "slowest",
                "plain median", "plain p90", "x median", "x p90", "slowest query (none found: ours/plain)");
    for (int kind = 0; kind < KindCount; ++kind) {
        const Times &t = times[size_t(kind)];
        const double median = percentile(t.ours, 0.5);
        const double p90 = percentile(t.ours, 0.9);
        const double plainMedian = percentile(t.plain, 0.5);
        const double plainP90 = percentile(t.plain, 0.9);
        std::printf("%-12s %5d %7.2fms %7.2fms %7.1fms %10.2fms %10.2fms %8.2f %8.2f  %s (%d/%d)\n",
                    kKindNames[kind], int(t.ours.size()), median, p90, t.slowest, plainMedian, plainP90,
                    plainMedian > 0 ? median / plainMedian : 0.0, plainP90 > 0 ? p90 / plainP90 : 0.0,
                    qPrintable(t.slowestQuery), t.oursEmpty, t.plainEmpty);
    }
    return 0;
}
