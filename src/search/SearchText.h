#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

// How texts and queries are cut into words and folded, the same way for both.
namespace SearchText {

// One word of a text: where it stands and its folded form.
struct Word
{
    int start = 0; // UTF-16 index in the text
    int length = 0;
    QString folded;
    // Nothing but punctuation stands between this word and the one before
    // ("wi-fi", "15:00"): a query takes such words as a phrase.
    bool joinedToPrevious = false;
};

// The longest word that is folded whole; the rest of a longer run of letters
// is left out (no prefix or stem needs it).
constexpr int kLongestWord = 64;

// Compatibility decomposition, combining marks dropped ("é" → "e",
// "ё" → "е") except the breve of "й", then case folding.
QString fold(QStringView word);

// The runs of letters and digits of a text (marks inside a run belong to it).
QVector<Word> words(const QString &text);

} // namespace SearchText
