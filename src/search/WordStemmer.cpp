/*
 * Finds the stem of a folded word with the Snowball stemmer that suits its script. stem() has
 * start() create both stemmers on first use, picks one through alphabetOf(), and converts to UTF-8
 * and back around the call. Where no stem can be had, the folded word itself is returned.
 */
#include "WordStemmer.h"

#include "SearchIndexFunctions.h"
#include "SearchIndexModule.h"
#include "search_logging.h"

namespace {

enum class Alphabet { Cyrillic, Latin, Other };

Alphabet alphabetOf(const QString &word)
{
    bool cyrillic = false;
    bool latin = false;
    for (const QChar c : word) {
        // One digit or mark is enough to rule out both stemmers, as in "mp3".
        if (!c.isLetter())
            return Alphabet::Other;
        const QChar::Script script = c.script();
        if (script == QChar::Script_Cyrillic)
            cyrillic = true;
        else if (script == QChar::Script_Latin)
            latin = true;
        else
            return Alphabet::Other;
    }
    // Equal flags mean that both scripts occur, or that the word is empty.
    if (cyrillic == latin)
        return Alphabet::Other;
    return cyrillic ? Alphabet::Cyrillic : Alphabet::Latin;
}

} // namespace

WordStemmer::WordStemmer() = default;

WordStemmer::~WordStemmer() = default;

void WordStemmer::start()
{
    // Set before the attempt, so that a failed load is not tried again for every word.
    m_started = true;
    m_functions = SearchIndexModule::functions();
    if (m_functions) {
        const SearchIndexFunctions::Stemmer &stemmer = m_functions->stemmer;
        m_russian
            = std::unique_ptr<sb_stemmer, Free>(stemmer.create("russian", "UTF_8"), Free {stemmer.destroy});
        m_english
            = std::unique_ptr<sb_stemmer, Free>(stemmer.create("english", "UTF_8"), Free {stemmer.destroy});
    }
    if (m_functions && (!m_russian || !m_english))
        qCWarning(lcSearch) << "WordStemmer: a Snowball stemmer is missing; words are matched as written";
}

QString WordStemmer::stem(const QString &folded)
{
    if (folded.isEmpty())
        return folded;
    if (!m_started)
        start();
    sb_stemmer *stemmer = nullptr;
    switch (alphabetOf(folded)) {
    case Alphabet::Cyrillic:
        stemmer = m_russian.get();
        break;
    case Alphabet::Latin:
        stemmer = m_english.get();
        break;
    case Alphabet::Other:
        return folded;
    }
    if (!stemmer)
        return folded;
    const QByteArray utf8 = folded.toUtf8();
    // The result lies in the stemmer's own buffer, which its next call overwrites, so it is copied
    // into a QString before returning; length() counts bytes, not letters.
    const sb_symbol *stemmed = m_functions->stemmer.stem(
        stemmer, reinterpret_cast<const sb_symbol *>(utf8.constData()), utf8.size());
    if (!stemmed)
        return folded;
    return QString::fromUtf8(reinterpret_cast<const char *>(stemmed), m_functions->stemmer.length(stemmer));
}
