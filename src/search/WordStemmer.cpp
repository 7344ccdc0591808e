#include "WordStemmer.h"

#include "search_logging.h"

#include <libstemmer.h>

namespace {

enum class Alphabet { Cyrillic, Latin, Other };

Alphabet alphabetOf(const QString &word)
{
    bool cyrillic = false;
    bool latin = false;
    for (const QChar c : word) {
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
    if (cyrillic == latin)
        return Alphabet::Other;
    return cyrillic ? Alphabet::Cyrillic : Alphabet::Latin;
}

} // namespace

void WordStemmer::Free::operator()(sb_stemmer *stemmer) const
{
    sb_stemmer_delete(stemmer);
}

WordStemmer::WordStemmer()
    : m_russian(sb_stemmer_new("russian", "UTF_8"))
    , m_english(sb_stemmer_new("english", "UTF_8"))
{
    if (!m_russian || !m_english)
        qCWarning(lcSearch) << "WordStemmer: a Snowball stemmer is missing; words are matched as written";
}

WordStemmer::~WordStemmer() = default;

QString WordStemmer::stem(const QString &folded)
{
    if (folded.isEmpty())
        return folded;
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
    const sb_symbol *stemmed
        = sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol *>(utf8.constData()), utf8.size());
    if (!stemmed)
        return folded;
    return QString::fromUtf8(reinterpret_cast<const char *>(stemmed), sb_stemmer_length(stemmer));
}
