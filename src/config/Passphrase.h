#pragma once

#include <QString>
#include <QStringList>

// A passphrase of random words from the system's word list, joined by
// hyphens: easy to type and remember, and as hard to guess as its number of
// words makes it. The words are drawn from the system's cryptographic random
// source; a phrase is never kept or logged.
class Passphrase
{
public:
    // The system's English word list (Debian's wamerican).
    static QString defaultWordList();
    // The words of the list that a passphrase may use: 4 to 8 lower-case
    // Latin letters, each once. Read once per path.
    static QStringList wordsOf(const QString &path);

    // Enough words of the list that both the number of possible phrases and
    // the estimator's count reach minimumLog10 guesses, with one word to
    // spare; empty when the list is missing or too short to be of use.
    static QString generate(double minimumLog10, const QString &wordListPath = defaultWordList());

    // How many words a phrase of a list of listSize words needs.
    static int wordCountFor(double minimumLog10, int listSize);

    // Fewer words than this make no list worth drawing from.
    static constexpr int kMinListSize = 2048;
    static constexpr int kMaxWords = 12;
};
