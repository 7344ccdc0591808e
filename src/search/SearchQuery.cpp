/*
 * Turns typed text into query parts, in the order typed. parse() gathers the text outside quotes
 * and passes each stretch, quoted or plain, to addWords, which cuts it into words and stems them.
 */
#include "SearchQuery.h"

#include "SearchText.h"
#include "WordStemmer.h"

namespace {

bool isOpeningQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QChar(0x00AB) || c == QChar(0x201C) || c == QChar(0x201E);
}

bool isClosingQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QChar(0x00BB) || c == QChar(0x201D) || c == QChar(0x201C);
}

} // namespace

SearchQuery SearchQuery::parse(const QString &text, WordStemmer &stemmer)
{
    SearchQuery query;
    const auto addWords = [&](const QString &piece, bool quoted) {
        Part current;
        const auto flush = [&] {
            if (!current.words.isEmpty())
                query.m_parts.append(current);
            current = {};
        };
        for (const SearchText::Word &word : SearchText::words(piece)) {
            // Plain "wi-fi router" gives the parts [wi, fi] and [router]; in quotes nothing is
            // flushed between words, so all three form one part.
            if (!quoted && !word.joinedToPrevious)
                flush();
            current.words.append({word.folded, stemmer.stem(word.folded)});
        }
        flush();
    };

    int i = 0;
    QString plain;
    while (i < text.size()) {
        if (!isOpeningQuote(text.at(i))) {
            plain.append(text.at(i++));
            continue;
        }
        addWords(plain, false);
        plain.clear();
        int end = i + 1;
        // Any closing quote ends the phrase, whichever kind opened it.
        while (end < text.size() && !isClosingQuote(text.at(end)))
            ++end;
        addWords(text.mid(i + 1, end - i - 1), true);
        i = end + 1;
    }
    addWords(plain, false);
    return query;
}
