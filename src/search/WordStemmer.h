#pragma once

#include <QString>

#include <memory>

struct SearchIndexFunctions;
struct sb_stemmer;

// Snowball's Russian and English stemmers over folded words: a word of
// Cyrillic letters takes the Russian stem, one of Latin letters the English
// stem, any other word (digits, mixed scripts, other alphabets) is its own
// stem. One object per thread: the stemmers keep state between calls. The
// stemmers come from the search index module, loaded with the first word
// stemmed (not when the object is made); without it every word is its own stem.
class WordStemmer
{
public:
    WordStemmer();
    ~WordStemmer();
    WordStemmer(const WordStemmer &) = delete;
    WordStemmer &operator=(const WordStemmer &) = delete;

    QString stem(const QString &folded);

private:
    struct Free
    {
        void (*destroy)(sb_stemmer *);
        void operator()(sb_stemmer *stemmer) const { destroy(stemmer); }
    };
    // Makes the stemmers on the first stem().
    void start();

    bool m_started = false;
    const SearchIndexFunctions *m_functions = nullptr;
    std::unique_ptr<sb_stemmer, Free> m_russian;
    std::unique_ptr<sb_stemmer, Free> m_english;
};
