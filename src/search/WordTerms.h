#pragma once

#include <QString>
#include <QVector>

// Which terms stand for a word in the index, and which a query word looks
// for. A query word q matches a message word w when w begins with q (for a q
// of one or two letters: w is q), or when q's stem s differs from q and w
// begins with s (the same rule) or has the stem s. The index holds a term for
// the prefixes of 3, 4, 5 and 7 letters of every word (a word of one or two
// letters: the word itself) and, where no prefix stands for it, its stem; a
// query word asks for the longest of those prefixes it has (and the same of
// its stem, and the stem): a superset, which the check on the text narrows.
namespace WordTerms {

constexpr int kShortestPrefix = 3;
constexpr int kLongestPrefix = 7;
// The prefix lengths held; 6 is left out, its words are found by 5.
constexpr int kPrefixLengths[] = {3, 4, 5, 7};

enum class Kind : char { Prefix = 'p', Stem = 's', Conversation = 'c' };

struct Term
{
    Kind kind = Kind::Prefix;
    QString text;

    bool operator==(const Term &other) const { return kind == other.kind && text == other.text; }
};

// The terms of one folded word of a message, given its stem.
QVector<Term> ofWord(const QString &folded, const QString &stem);

// The terms a message word matching the query word has at least one of.
QVector<Term> forQueryWord(const QString &folded, const QString &stem);

// The rule itself, on folded words and their stems.
bool matches(const QString &queryFolded, const QString &queryStem, const QString &wordFolded,
             const QString &wordStem);

// The first count letters (code points) of a word.
QString leading(const QString &word, int count);

} // namespace WordTerms
