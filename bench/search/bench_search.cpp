// The message index on one core: indexes N messages (default 1,000,000) of a
// made-up team's chatter in transactions of 1,000, then asks queries of every kind and times the
// first 50 results of each. Prints indexing messages per second (processor
// time of the indexing thread, the making of texts not counted), the size of
// the index beside the size of the texts, and the median, 90th percentile
// and slowest query.
//
// Usage: bench_search [messages] [--folder DIR] [--keep]
//   --folder DIR  where the index goes (default: a temporary folder)
//   --keep        an index already in DIR of that size is queried, not rebuilt

#include "../support/Timing.h"
#include "IndexKeys.h"
#include "MessageIndex.h"
#include "SearchQuery.h"
#include "SearchText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Common words of a team's chat, then made-up words drawn from syllables: a
// long tail of rarer words, Zipf-distributed over the whole vocabulary.
const char *const kRussianStems[]
    = {"встреч",  "отчёт",   "задач",      "клиент",    "сборк",    "проект",    "план",        "сервер",
       "ошибк",   "релиз",   "договор",    "бюджет",    "обед",     "пятниц",    "понедельник", "вторник",
       "сред",    "четверг", "недел",      "месяц",     "квартал",  "документ",  "презентаци",  "ссылк",
       "файл",    "доступ",  "пароль",     "почт",      "звонк",    "комнат",    "переговорн",  "тест",
       "стенд",   "версии",  "исправлени", "обновлени", "настройк", "команд",    "руководител", "отпуск",
       "собрани", "решени",  "вопрос",     "ответ",     "срок",     "результат", "оценк",       "счёт",
       "оплат",   "поставк"};
const char *const kRussianEndings[] = {"а", "у", "ой", "ами", "ы", "е", "ом", "ах", "и", "ей", ""};
const char *const kRussianWords[]
    = {"и",         "в",          "не",         "на",       "что",      "я",       "с",        "он",
       "как",       "это",        "по",         "но",       "к",        "у",       "из",       "за",
       "так",       "же",         "от",         "все",      "уже",      "да",      "нет",      "ок",
       "спасибо",   "пожалуйста", "сегодня",    "завтра",   "вчера",    "сейчас",  "посмотрю", "готово",
       "можно",     "нужно",      "надо",       "давай",    "давайте",  "коллеги", "привет",   "утро",
       "подробнее", "перенесли",  "подтвердил", "напишите", "проверил", "выложил", "отправил"};
const char *const kEnglishWords[]
    = {"the",    "a",      "to",      "is",       "of",     "and",       "in",       "for",     "on",
       "it",     "we",     "you",     "this",     "that",   "meeting",   "meetings", "release", "build",
       "deploy", "review", "please",  "thanks",   "ticket", "bug",       "fix",      "fixed",   "tomorrow",
       "today",  "report", "reports", "deadline", "happy",  "happiness", "server",   "client",  "call"};
const char *const kSyllables[]
    = {"ка", "ро", "ли", "ме", "на", "ту", "ва", "ст", "ор", "ин", "ра", "ко", "по", "де", "ми",
       "за", "ло", "те", "ри", "да", "ve", "ra", "to", "ex", "in", "co", "de", "al", "pe", "mi"};

template<class T, size_t N> constexpr int countOf(T (&)[N])
{
    return int(N);
}

class Chatter
{
public:
    explicit Chatter(quint32 seed)
        : m_random(seed)
    {
        for (const char *word : kRussianWords)
            m_words << QString::fromUtf8(word);
        for (const char *stem : kRussianStems) {
            for (const char *ending : kRussianEndings)
                m_words << QString::fromUtf8(stem) + QString::fromUtf8(ending);
        }
        for (const char *word : kEnglishWords)
            m_words << QString::fromUtf8(word);
        QRandomGenerator made(seed + 1);
        while (m_words.size() < 60000) {
            QString word;
            const int syllables = 2 + int(made.bounded(4));
            for (int i = 0; i < syllables; ++i)
                word += QString::fromUtf8(kSyllables[made.bounded(countOf(kSyllables))]);
            m_words << word;
        }
        // Zipf, s = 1: the cumulative weights of the ranks.
        double sum = 0;
        for (int rank = 1; rank <= m_words.size(); ++rank) {
            sum += 1.0 / rank;
            m_cumulative.push_back(sum);
        }
    }

    QString word()
    {
        const double at = m_random.generateDouble() * m_cumulative.back();
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), at);
        return m_words.at(int(it - m_cumulative.begin()));
    }

    // 1 to 60 words, 11 on average; now and then a capital, a number or a link.
    QString message()
    {
        const int words = std::min(60, 1 + int(-std::log(1.0 - m_random.generateDouble()) * 10));
        QString text;
        for (int i = 0; i < words; ++i) {
            if (i)
                text += m_random.bounded(12) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
            QString next = word();
            if (i == 0)
                next[0] = next.at(0).toUpper();
            text += next;
        }
        if (m_random.bounded(20) == 0)
            text += QStringLiteral(" https://tracker.example.invalid/QV-%1").arg(m_random.bounded(5000));
        else if (m_random.bounded(10) == 0)
            text += QStringLiteral(" в %1:%2").arg(9 + m_random.bounded(10)).arg(m_random.bounded(6) * 10);
        return text + (m_random.bounded(3) ? QStringLiteral(".") : QStringLiteral("?"));
    }

private:
    QRandomGenerator m_random;
    QStringList m_words;
    std::vector<double> m_cumulative;
};

qint64 folderSize(const QString &folder)
{
    qint64 size = 0;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
        size += file.size();
    return size;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(p * values.size()))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int count = 1000000;
    QString folder;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--folder") && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (argument == QLatin1String("--keep"))
            keep = true;
        else
            count = argument.toInt();
    }
    QTemporaryDir temporary;
    if (folder.isEmpty())
        folder = temporary.path();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/index.db");
    const QByteArray key = QByteArray(IndexKeys::kMasterKeySize, '\x42');
    const int conversations = 300;
    const qint64 start = 1700000000;
    // About two years of a busy team: a message every minute on average.
    const qint64 step = 60;

    Chatter chatter(2026);
    std::vector<QStringList> samples; // texts kept for the queries
    qint64 textBytes = 0;
    MessageIndex index;
    MessageIndex::Status status = index.open(path);
    if (keep && status == MessageIndex::Status::Ok && index.unlock(key) == MessageIndex::Status::Ok
        && index.messageCount() == count) {
        std::printf("index of %d messages kept in %s\n", count, qPrintable(folder));
        for (int i = 0; i < count; ++i) {
            const QString text = chatter.message();
            textBytes += text.toUtf8().size();
            if (i % 997 == 0)
                samples.push_back({text});
        }
    } else {
        index.close();
        MessageIndex::removeFiles(path);
        if (index.open(path) != MessageIndex::Status::NoKey
            || index.initialise(key, QByteArrayLiteral("wrapped")) != MessageIndex::Status::Ok) {
            std::fprintf(stderr, "cannot make an index in %s\n", qPrintable(folder));
            return 1;
        }
        bench::Sample spent;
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
                    samples.push_back({message.text});
            }
            bench::Stopwatch watch;
            index.begin();
            for (int i = 0; i < n; ++i)
                index.add(messages[size_t(i)]);
            index.commit();
            const bench::Sample batchTime = watch.elapsed();
            spent.wall += batchTime.wall;
            spent.cpu += batchTime.cpu;
            done += n;
            if (done % 100000 == 0)
                std::fprintf(stderr, "  %d indexed, %.0f/s of processor time\n", done,
                             done / spent.cpu * 1e3);
        }
        std::printf("indexing: %d messages in %.1f s of processor time (%.1f s wall): %.0f messages/s "
                    "(goal >= 20,000)\n",
                    count, spent.cpu / 1e3, spent.wall / 1e3, count / spent.cpu * 1e3);
        index.close();
        if (index.open(path) != MessageIndex::Status::Ok || index.unlock(key) != MessageIndex::Status::Ok) {
            std::fprintf(stderr, "the index does not open again\n");
            return 1;
        }
    }
    const qint64 size = folderSize(folder);
    std::printf("size: index %.1f MB, texts %.1f MB (UTF-8): %.2f x (goal <= 3)\n", size / 1e6,
                textBytes / 1e6, double(size) / double(textBytes));

    // The queries: whole words, beginnings of words (as typed), two words of
    // one message, a phrase of one message, and a word of another form.
    QRandomGenerator pick(11);
    QStringList queries;
    for (size_t i = 0; i < samples.size() && queries.size() < 400; ++i) {
        const QVector<SearchText::Word> words = SearchText::words(samples[i].first());
        if (words.isEmpty())
            continue;
        const SearchText::Word &one = words.at(int(pick.bounded(words.size())));
        const QString text = samples[i].first();
        switch (i % 5) {
        case 0:
            queries << text.mid(one.start, one.length);
            break;
        case 1:
            queries << text.mid(one.start, std::max(1, std::min(one.length, 3 + int(pick.bounded(3)))));
            break;
        case 2: {
            const SearchText::Word &other = words.at(int(pick.bounded(words.size())));
            queries << text.mid(one.start, one.length) + QLatin1Char(' ')
                    + text.mid(other.start, other.length);
            break;
        }
        case 3: {
            const int first = int(pick.bounded(words.size()));
            const int last = std::min(words.size() - 1, first + 2);
            queries << QLatin1Char('"')
                    + text.mid(words.at(first).start,
                               words.at(last).start + words.at(last).length - words.at(first).start)
                    + QLatin1Char('"');
            break;
        }
        default:
            queries << chatter.word();
        }
    }
    std::vector<double> times;
    std::vector<double> cpuTimes;
    int empty = 0;
    int full = 0;
    double slowest = 0;
    QString slowestQuery;
    for (const QString &query : qAsConst(queries)) {
        bench::Stopwatch watch;
        const MessageIndex::Page page
            = index.search(SearchQuery::parse(query, index.stemmer()), SearchScope::everywhere(), 50);
        const bench::Sample took = watch.elapsed();
        times.push_back(took.wall);
        cpuTimes.push_back(took.cpu);
        if (took.wall > slowest) {
            slowest = took.wall;
            slowestQuery = query;
        }
        empty += page.hits.isEmpty() ? 1 : 0;
        full += page.hits.size() == 50 ? 1 : 0;
    }
    std::printf(
        "queries: %d (%d with 50 results, %d with none): first 50 results median %.2f ms, 90th "
        "percentile %.2f ms, slowest %.1f ms (%s); processor time median %.2f ms (goal: median <= 20 ms)\n",
        int(queries.size()), full, empty, percentile(times, 0.5), percentile(times, 0.9), slowest,
        qPrintable(slowestQuery), percentile(cpuTimes, 0.5));
    return 0;
}
