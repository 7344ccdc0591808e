#pragma once

#include <QString>

#include <memory>

struct sb_stemmer;

// Snowball's Russian and English stemmers over folded words: a word of
// Cyrillic letters takes the Russian stem, one of Latin letters the English
// stem, any other word (digits, mixed scripts, other alphabets) is its own
// stem. One object per thread: the stemmers keep state between calls.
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
        void operator()(sb_stemmer *stemmer) const;
    };
    std::unique_ptr<sb_stemmer, Free> m_russian;
    std::unique_ptr<sb_stemmer, Free> m_english;
};
