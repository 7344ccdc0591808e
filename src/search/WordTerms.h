#pragma once

#include <QString>
#include <QVector>

// Which terms stand for a word in the index, and which a query word looks
// for. A query word q matches a message word w when w begins with q (for a q
// of one or two letters: w is q), or when q's stem s differs from q and w
// begins with s (the same rule) or has the stem s. The index holds for every
// word of three letters or more a term for its first 3 letters, one for its
// first 4 letters with the class of its fifth (one of kNextClasses, or none
// for a word of four letters) and one for its first 7 letters; for a word of
// one or two letters the word itself; and, where no prefix stands for it, its
// stem. A query word asks for what every word beginning with it holds (the
// same of its stem, and the stem): one of 3 letters, its first 4 with any
// class of the fifth, its first 4 with the class of its fifth (5 or 6
// letters), its first 7 (7 or more): a superset, which the check on the text
// narrows.
namespace WordTerms {

constexpr int kShortestPrefix = 3;
constexpr int kLongestPrefix = 7;
// Classes of a fifth letter (its code point modulo this), besides "none".
constexpr int kNextClasses = 8;

// PairSide and Pair: two words standing next to each other (below).
enum class Kind : char {
    Prefix = 'p',
    Stem = 's',
    Conversation = 'c',
    PairSide = 'j',
    Pair = 'n',
    PairBucket = 'm',
    // The first four letters and the class of the fifth.
    FourAndNext = 'f'
};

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

// Neighbours. A message holds a term for each two words next to each other,
// made of one side of each: the first three letters of the word and of its
// stem (a shorter word: itself). A query word's sides are the first three
// letters of the word and of its stem when that differs; every message word
// the query word matches has one of them, so a phrase asks for a pair term of
// each two neighbouring words.
//  - Where one of the two is a word of one or two letters ("и", "на", "to",
//    in most messages), the term is the pair of sides itself: rarer by far
//    than the short word. A query asks for it when one of the two query
//    words matches only a short word (itself: it is short and its own stem).
//  - Two longer words give the pair of their sides' buckets, one of
//    kPairBuckets each (drawn from the side's key): few terms, each in many
//    messages, that still leave few of the messages holding both words
//    apart. A query asks for it when both query words match only words of
//    three letters or more.
constexpr int kPairSideLength = 3;
constexpr int kPairBuckets = 64;
bool isShort(const QString &folded);
bool matchesOnlyShort(const QString &folded, const QString &stem);
bool matchesOnlyLong(const QString &folded, const QString &stem);
QVector<QString> pairSides(const QString &folded, const QString &stem);

// The rule itself, on folded words and their stems.
bool matches(const QString &queryFolded, const QString &queryStem, const QString &wordFolded,
             const QString &wordStem);

// The first count letters (code points) of a word.
QString leading(const QString &word, int count);

} // namespace WordTerms
