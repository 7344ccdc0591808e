/*
 * Tests a text against a parsed query and cuts the excerpt that shows a hit. match() splits the
 * text into words once, slides each query part over them, and gives the spans sorted and joined,
 * or none as soon as one part is not found. snippet() places its window by the first span it is
 * given, so it relies on that text order, and then moves the spans to their positions in the cut
 * text.
 */
#include "MessageMatcher.h"

#include "SearchQuery.h"
#include "SearchText.h"
#include "WordStemmer.h"
#include "WordTerms.h"

#include <algorithm>

namespace MessageMatcher {

namespace {

// The words of a text with their stems, computed when first asked for.
class TextWords
{
public:
    TextWords(const QString &text, WordStemmer &stemmer)
        : m_words(SearchText::words(text))
        , m_stems(m_words.size())
        , m_stemmer(stemmer)
    {
    }

    int size() const { return m_words.size(); }
    const SearchText::Word &at(int i) const { return m_words.at(i); }

    bool matches(int i, const SearchQuery::Word &query)
    {
        const SearchText::Word &word = m_words.at(i);
        // The stem is needed only where the beginning does not match already.
        if (WordTerms::matches(query.folded, QString(), word.folded, QString()))
            return true;
        // Without a stem that differs from the word itself there is nothing left to try, and the
        // text's word need not be stemmed.
        if (query.stem.isEmpty() || query.stem == query.folded)
            return false;
        // A null string marks a stem not computed yet; other parts and start positions that meet
        // the same word reuse it.
        if (m_stems.at(i).isNull())
            m_stems[i] = m_stemmer.stem(word.folded);
        return WordTerms::matches(query.folded, query.stem, word.folded, m_stems.at(i));
    }

private:
    QVector<SearchText::Word> m_words;
    QVector<QString> m_stems;
    WordStemmer &m_stemmer;
};

} // namespace

QVector<TextRange> match(const SearchQuery &query, const QString &text, WordStemmer &stemmer)
{
    if (query.isEmpty())
        return {};
    TextWords words(text, stemmer);
    QVector<TextRange> marks;
    for (const SearchQuery::Part &part : query.parts()) {
        bool found = false;
        const int length = part.words.size();
        // A part with more words than the text gets no start position and so counts as not found.
        for (int i = 0; i + length <= words.size(); ++i) {
            bool all = true;
            for (int j = 0; j < length && all; ++j)
                all = words.matches(i + j, part.words.at(j));
            if (!all)
                continue;
            found = true;
            const SearchText::Word &first = words.at(i);
            const SearchText::Word &last = words.at(i + length - 1);
            // The span takes in whatever stands between the words: "wi-fi" at 10 has words at 10
            // and 13, giving start 10 and length 13 + 2 - 10 = 5.
            marks.append({first.start, last.start + last.length - first.start});
        }
        if (!found)
            return {};
    }
    // In text order, overlapping places joined.
    std::sort(marks.begin(), marks.end(),
              [](const TextRange &a, const TextRange &b) { return a.start < b.start; });
    QVector<TextRange> joined;
    for (const TextRange &mark : qAsConst(marks)) {
        // Spans that only touch are joined too. The larger end wins, so a span inside another does
        // not shorten it: {0, 5} and {3, 6} become {0, 9}.
        if (!joined.isEmpty() && mark.start <= joined.last().start + joined.last().length) {
            TextRange &last = joined.last();
            last.length = std::max(last.length, mark.start + mark.length - last.start);
        } else {
            joined.append(mark);
        }
    }
    return joined;
}

Snippet snippet(const QString &text, const QVector<TextRange> &marks, int width)
{
    const QChar ellipsis(0x2026);
    int start = 0;
    // A third of the width is kept as context before the mark: with width 140 and a mark at 100,
    // the cut falls at 100 - 46 = 54.
    if (!marks.isEmpty() && marks.first().start > width / 3) {
        start = marks.first().start - width / 3;
        // Begin at a word: after the nearest space before the cut, when close.
        const int space = text.lastIndexOf(QLatin1Char(' '), start);
        if (space >= 0 && start - space < 16)
            start = space + 1;
        // A cut between the two halves of a surrogate pair would leave a broken character, so the
        // whole pair is taken in.
        if (start > 0 && text.at(start).isLowSurrogate())
            --start;
    }
    int end = std::min<int>(text.size(), start + width);
    if (end < text.size()) {
        const int space = text.lastIndexOf(QLatin1Char(' '), end);
        // A space in the first half of the window is ignored, since ending there would lose too
        // much text.
        if (space > start + width / 2)
            end = space;
        if (end > 0 && end < text.size() && text.at(end).isLowSurrogate())
            --end;
    }
    Snippet result;
    const int shift = start > 0 ? 1 : 0;
    if (start > 0)
        result.text.append(ellipsis);
    QString piece = text.mid(start, end - start);
    // Replaced one for one, so the positions of the marks still hold.
    for (QChar &c : piece) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    result.text.append(piece);
    if (end < text.size())
        result.text.append(ellipsis);
    for (const TextRange &mark : marks) {
        // Marks are clipped to the window, and those wholly outside it are dropped; shift makes
        // room for the leading ellipsis.
        const int from = std::max(mark.start, start);
        const int to = std::min(mark.start + mark.length, end);
        if (to > from)
            result.marks.append({from - start + shift, to - from});
    }
    return result;
}

} // namespace MessageMatcher
