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

// The words of a text one by one, each folded into the caller's buffer (kept
// between texts, so that a common word costs no allocation): what words()
// returns, without a list and a string per word.
class WordCursor
{
public:
    WordCursor(const QString &text, QString &folded);

    // Moves to the next word; false after the last.
    bool next();
    int start() const { return m_start; }
    int length() const { return m_length; }
    // The word folded; valid until the next call.
    const QString &folded() const { return m_folded; }
    bool joinedToPrevious() const { return m_joinedToPrevious; }

private:
    const QString &m_text;
    QString &m_folded;
    int m_at = 0;
    int m_previousEnd = -1;
    int m_start = 0;
    int m_length = 0;
    bool m_joinedToPrevious = false;
};

} // namespace SearchText
