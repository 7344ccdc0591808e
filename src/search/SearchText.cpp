#include "SearchText.h"

#include <algorithm>

namespace SearchText {

namespace {

constexpr char16_t kCombiningBreve = 0x0306;

bool isWordCharacter(char32_t code)
{
    // ASCII and the Russian alphabet, most of every text, without a look-up.
    if (code < 0x80)
        return (code >= '0' && code <= '9') || ((code | 0x20) >= 'a' && (code | 0x20) <= 'z');
    if (code >= 0x0410 && code <= 0x044F)
        return true;
    const QChar::Category category = QChar::category(code);
    return QChar::isLetterOrNumber(code) || category == QChar::Mark_NonSpacing
        || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing;
}

// The code point at index i of text and its length in UTF-16 units.
char32_t codePointAt(const QString &text, int i, int *units)
{
    const QChar first = text.at(i);
    if (first.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(first, text.at(i + 1));
    }
    *units = 1;
    return first.unicode();
}

// Letters that neither decompose nor fold into more than one letter: ASCII,
// and Cyrillic without "ё" and "й" (the common case, folded without
// normalising).
bool isPlain(QStringView word)
{
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            continue;
        if (u >= 0x0410 && u <= 0x044F && u != 0x0419 && u != 0x0439)
            continue;
        return false;
    }
    return true;
}

// fold() of a word isPlain() holds, into out: only ASCII's and the Russian
// capitals have another case.
void foldPlain(QStringView word, QString &out)
{
    out.resize(word.size());
    QChar *to = out.data();
    for (const QChar c : word) {
        char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u + 0x20);
        else if (u >= 0x0410 && u <= 0x042F)
            u = char16_t(u + 0x20);
        *to++ = QChar(u);
    }
}

} // namespace

QString fold(QStringView word)
{
    if (isPlain(word))
        return word.toString().toCaseFolded();
    const QString decomposed = word.toString().normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) {
            kept.append(c);
            continue;
        }
        // "й" is a letter of its own in Russian, not "и" with an accent.
        if (c.unicode() == kCombiningBreve && !kept.isEmpty()) {
            const int last = kept.size() - 1;
            if (kept.at(last).unicode() == 0x0438)
                kept[last] = QChar(0x0439);
            else if (kept.at(last).unicode() == 0x0418)
                kept[last] = QChar(0x0419);
        }
    }
    // Full case folding, where Qt's simple one stops: "ß" is "ss".
    QString folded = kept.toCaseFolded();
    if (folded.contains(QChar(0x00DF)))
        folded.replace(QChar(0x00DF), QStringLiteral("ss"));
    return folded;
}

QVector<Word> words(const QString &text)
{
    QVector<Word> result;
    QString folded;
    WordCursor cursor(text, folded);
    while (cursor.next()) {
        Word word;
        word.start = cursor.start();
        word.length = cursor.length();
        word.folded = cursor.folded();
        word.joinedToPrevious = cursor.joinedToPrevious();
        result.append(word);
    }
    return result;
}

WordCursor::WordCursor(const QString &text, QString &folded)
    : m_text(text)
    , m_folded(folded)
{
}

bool WordCursor::next()
{
    const QString &text = m_text;
    int i = m_at;
    while (i < text.size()) {
        int units = 1;
        if (!isWordCharacter(codePointAt(text, i, &units))) {
            i += units;
            continue;
        }
        const int start = i;
        while (i < text.size()) {
            const char32_t code = codePointAt(text, i, &units);
            if (!isWordCharacter(code))
                break;
            i += units;
        }
        const int length = i - start;
        int foldedLength = std::min(length, kLongestWord);
        if (foldedLength < length && text.at(start + foldedLength - 1).isHighSurrogate())
            --foldedLength;
        const QStringView word = QStringView(text).mid(start, foldedLength);
        if (isPlain(word))
            foldPlain(word, m_folded);
        else
            m_folded = fold(word);
        bool joined = false;
        if (m_previousEnd >= 0) {
            bool spaced = false;
            for (int j = m_previousEnd; j < start && !spaced; ++j)
                spaced = text.at(j).isSpace();
            joined = !spaced;
        }
        m_previousEnd = i;
        if (m_folded.isEmpty())
            continue;
        m_at = i;
        m_start = start;
        m_length = length;
        m_joinedToPrevious = joined;
        return true;
    }
    m_at = i;
    return false;
}

} // namespace SearchText
