#pragma once

#include <QString>
#include <QVector>

class WordStemmer;

// What a person typed into a search field: words that must all match, and
// phrases whose words must stand next to each other in order. Quotes ("…",
// «…», “…”) make a phrase; so do words joined by punctuation alone
// ("wi-fi", "15:00"). An unclosed quote runs to the end (the phrase is still
// being typed).
class SearchQuery
{
public:
    struct Word
    {
        QString folded;
        QString stem;
    };
    struct Part
    {
        QVector<Word> words; // one word, or a phrase's words in order
        bool isPhrase() const { return words.size() > 1; }
    };

    static SearchQuery parse(const QString &text, WordStemmer &stemmer);

    bool isEmpty() const { return m_parts.isEmpty(); }
    const QVector<Part> &parts() const { return m_parts; }

private:
    QVector<Part> m_parts;
};
