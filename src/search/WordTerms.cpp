#include "WordTerms.h"

namespace WordTerms {

namespace {

int letterCount(const QString &word)
{
    int count = 0;
    for (int i = 0; i < word.size(); ++i) {
        if (!(word.at(i).isLowSurrogate() && i > 0 && word.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

// w begins with q, or, for a q shorter than kShortestPrefix, w is q.
bool beginsWith(const QString &word, const QString &start)
{
    if (letterCount(start) < kShortestPrefix)
        return word == start;
    return word.startsWith(start);
}

// The code point at units of a word.
char32_t codePointAt(const QString &word, int units)
{
    const QChar first = word.at(units);
    if (first.isHighSurrogate() && units + 1 < word.size() && word.at(units + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, word.at(units + 1));
    return first.unicode();
}

// The text of a FourAndNext term: the four letters, "/" (never part of a
// word) and the class of the next letter, "-" for none.
QString fourAndNext(const QString &four, int nextClass)
{
    return four + QLatin1Char('/') + (nextClass < 0 ? QStringLiteral("-") : QString::number(nextClass));
}

void addOnce(QVector<Term> &terms, Kind kind, const QString &text)
{
    const Term term {kind, text};
    if (!text.isEmpty() && !terms.contains(term))
        terms.append(term);
}

// A message word's beginnings (every term below), or those a query word asks
// for (one of them, or, for four letters, those of every class of a fifth).
void addBeginnings(QVector<Term> &terms, const QString &word, bool query)
{
    const int letters = letterCount(word);
    if (letters < kShortestPrefix) {
        addOnce(terms, Kind::Prefix, word);
        return;
    }
    if (!query || letters == kShortestPrefix)
        addOnce(terms, Kind::Prefix, leading(word, kShortestPrefix));
    if (letters >= 4 && (!query || letters < kLongestPrefix)) {
        const QString four = leading(word, 4);
        if (letters > 4)
            addOnce(terms, Kind::FourAndNext,
                    fourAndNext(four, int(codePointAt(word, four.size()) % kNextClasses)));
        else
            addOnce(terms, Kind::FourAndNext, fourAndNext(four, -1));
        if (query && letters == 4) {
            for (int nextClass = 0; nextClass < kNextClasses; ++nextClass)
                addOnce(terms, Kind::FourAndNext, fourAndNext(four, nextClass));
        }
    }
    if (letters >= kLongestPrefix)
        addOnce(terms, Kind::Prefix, leading(word, kLongestPrefix));
}

} // namespace

QString leading(const QString &word, int count)
{
    int units = 0;
    for (int letters = 0; units < word.size() && letters < count; ++letters)
        units += (word.at(units).isHighSurrogate() && units + 1 < word.size()) ? 2 : 1;
    return word.left(units);
}

QVector<Term> ofWord(const QString &folded, const QString &stem)
{
    QVector<Term> terms;
    addBeginnings(terms, folded, false);
    // The stem needs a term of its own where no prefix term stands for it:
    // it is no beginning of the word, or too short a beginning to be one.
    if (!stem.isEmpty() && stem != folded
        && (!folded.startsWith(stem) || letterCount(stem) < kShortestPrefix))
        addOnce(terms, Kind::Stem, stem);
    return terms;
}

QVector<Term> forQueryWord(const QString &folded, const QString &stem)
{
    QVector<Term> terms;
    addBeginnings(terms, folded, true);
    if (!stem.isEmpty() && stem != folded) {
        addBeginnings(terms, stem, true);
        addOnce(terms, Kind::Stem, stem);
    }
    return terms;
}

bool isShort(const QString &folded)
{
    return letterCount(folded) < kShortestPrefix;
}

bool matchesOnlyShort(const QString &folded, const QString &stem)
{
    return isShort(folded) && (stem.isEmpty() || stem == folded);
}

bool matchesOnlyLong(const QString &folded, const QString &stem)
{
    // A word beginning with q or with s, or whose stem is s; a word of one or
    // two letters has a stem as short.
    return !isShort(folded) && (stem.isEmpty() || stem == folded || !isShort(stem));
}

QVector<QString> pairSides(const QString &folded, const QString &stem)
{
    QVector<QString> sides {leading(folded, kPairSideLength)};
    const QString stemSide = leading(stem, kPairSideLength);
    if (!stemSide.isEmpty() && stemSide != sides.first())
        sides.append(stemSide);
    return sides;
}

bool matches(const QString &queryFolded, const QString &queryStem, const QString &wordFolded,
             const QString &wordStem)
{
    if (queryFolded.isEmpty())
        return false;
    if (beginsWith(wordFolded, queryFolded))
        return true;
    if (queryStem.isEmpty() || queryStem == queryFolded)
        return false;
    return beginsWith(wordFolded, queryStem) || wordStem == queryStem;
}

} // namespace WordTerms
