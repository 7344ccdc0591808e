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

// The longest prefix length held that a word of that many letters has.
int heldPrefixLength(int letters)
{
    int held = letters;
    for (const int length : kPrefixLengths) {
        if (length <= letters)
            held = length;
    }
    return held;
}

void addOnce(QVector<Term> &terms, Kind kind, const QString &text)
{
    const Term term {kind, text};
    if (!text.isEmpty() && !terms.contains(term))
        terms.append(term);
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
    const int letters = letterCount(folded);
    if (letters < kShortestPrefix) {
        addOnce(terms, Kind::Prefix, folded);
    } else {
        for (const int length : kPrefixLengths) {
            if (length <= letters)
                addOnce(terms, Kind::Prefix, leading(folded, length));
        }
    }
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
    addOnce(terms, Kind::Prefix, leading(folded, heldPrefixLength(letterCount(folded))));
    if (!stem.isEmpty() && stem != folded) {
        addOnce(terms, Kind::Prefix, leading(stem, heldPrefixLength(letterCount(stem))));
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
