/*
 * Generates chat-like text from a ranked vocabulary of 60,000 entries. The constructor lists the
 * words, most frequent first, and stores running sums of their weights; word() looks a random
 * point up in those sums, and message() joins such draws into a sentence. rareWord() bypasses the
 * weights and picks evenly past the first 10,000 entries. These calls share one generator, so a
 * text repeats only when the seed and the whole sequence of calls before it are the same.
 */
#pragma once

// Made-up chatter of a team for the search benchmarks: the same texts for
// the same seed, so that every bench of the index sees the same words.

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

// Common words of a team's chat, then made-up words drawn from syllables: a
// long tail of rarer words, Zipf-distributed over the whole vocabulary.
inline const char *const kRussianStems[]
    = {"встреч",  "отчёт",   "задач",      "клиент",    "сборк",    "проект",    "план",        "сервер",
       "ошибк",   "релиз",   "договор",    "бюджет",    "обед",     "пятниц",    "понедельник", "вторник",
       "сред",    "четверг", "недел",      "месяц",     "квартал",  "документ",  "презентаци",  "ссылк",
       "файл",    "доступ",  "пароль",     "почт",      "звонк",    "комнат",    "переговорн",  "тест",
       "стенд",   "версии",  "исправлени", "обновлени", "настройк", "команд",    "руководител", "отпуск",
       "собрани", "решени",  "вопрос",     "ответ",     "срок",     "результат", "оценк",       "счёт",
       "оплат",   "поставк"};
// The empty ending keeps the bare stem as a form of its own, so 50 stems give 550 entries.
inline const char *const kRussianEndings[] = {"а", "у", "ой", "ами", "ы", "е", "ом", "ах", "и", "ей", ""};
inline const char *const kRussianWords[]
    = {"и",         "в",          "не",         "на",       "что",      "я",       "с",        "он",
       "как",       "это",        "по",         "но",       "к",        "у",       "из",       "за",
       "так",       "же",         "от",         "все",      "уже",      "да",      "нет",      "ок",
       "спасибо",   "пожалуйста", "сегодня",    "завтра",   "вчера",    "сейчас",  "посмотрю", "готово",
       "можно",     "нужно",      "надо",       "давай",    "давайте",  "коллеги", "привет",   "утро",
       "подробнее", "перенесли",  "подтвердил", "напишите", "проверил", "выложил", "отправил"};
inline const char *const kEnglishWords[]
    = {"the",    "a",      "to",      "is",       "of",     "and",       "in",       "for",     "on",
       "it",     "we",     "you",     "this",     "that",   "meeting",   "meetings", "release", "build",
       "deploy", "review", "please",  "thanks",   "ticket", "bug",       "fix",      "fixed",   "tomorrow",
       "today",  "report", "reports", "deadline", "happy",  "happiness", "server",   "client",  "call"};
inline const char *const kSyllables[]
    = {"ка", "ро", "ли", "ме", "на", "ту", "ва", "ст", "ор", "ин", "ра", "ко", "по", "де", "ми",
       "за", "ло", "те", "ри", "да", "ve", "ra", "to", "ex", "in", "co", "de", "al", "pe", "mi"};

// Takes the array by reference so that its size is deduced; a plain pointer does not compile here.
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
        // The order of insertion is the frequency rank: the first word is drawn twice as often as
        // the second. Adding or moving a word here shifts the ranks behind it and changes the
        // texts of every seed.
        for (const char *word : kRussianWords)
            m_words << QString::fromUtf8(word);
        for (const char *stem : kRussianStems) {
            for (const char *ending : kRussianEndings)
                m_words << QString::fromUtf8(stem) + QString::fromUtf8(ending);
        }
        for (const char *word : kEnglishWords)
            m_words << QString::fromUtf8(word);
        // A generator of its own, so that making up words takes no draws from m_random. Repeated
        // words are kept; such a word has the weights of all its ranks.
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
        // The sums run 1, 1.5, 1.83 and so on; the last, about 11.6, is the total weight that
        // word() scales by.
        for (int rank = 1; rank <= m_words.size(); ++rank) {
            sum += 1.0 / rank;
            m_cumulative.push_back(sum);
        }
    }

    // A word of the long tail: one in a few hundred thousand words written.
    QString rareWord() { return m_words.at(10000 + int(m_random.bounded(m_words.size() - 10000))); }

    QString word()
    {
        // The point lies below the total, so the search always finds an entry. A draw of 0.1 gives
        // about 1.16; the first sum not below it is 1.5, at index 1, the second word.
        const double at = m_random.generateDouble() * m_cumulative.back();
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), at);
        return m_words.at(int(it - m_cumulative.begin()));
    }

    // 1 to 60 words, 11 on average; now and then a capital, a number or a link.
    QString message()
    {
        // Subtracting from 1 keeps the logarithm away from zero, as the draw can be 0 but not 1. A
        // draw of 0.5 gives 6.9, cut to 6, hence 7 words.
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
        // The time is drawn for only when no link was added, so a message never has both.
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

} // namespace bench
