#pragma once

#include "SearchTypes.h"

class SearchQuery;
class WordStemmer;

// The check of a query on a message's text, and the piece of the text a
// result shows.
namespace MessageMatcher {

// Every place where a word or phrase of the query matches the text; empty
// when some part of the query matches nowhere (the message is no hit).
QVector<TextRange> match(const SearchQuery &query, const QString &text, WordStemmer &stemmer);

struct Snippet
{
    QString text;
    QVector<TextRange> marks;
};

// About width characters of the text around its first mark, on one line,
// with "…" where it was cut, and the marks that fall inside it.
Snippet snippet(const QString &text, const QVector<TextRange> &marks, int width = 140);

} // namespace MessageMatcher
