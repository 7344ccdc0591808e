/*
 * Maps languages to English names and back; the four names survive the round trip.
 */
#include "Language.h"

namespace QuorvelCommon::Language {

QString toString(Language language)
{
    switch (language) {
    case English:
        return QStringLiteral("English");
    case Russian:
        return QStringLiteral("Russian");
    case German:
        return QStringLiteral("German");
    case French:
        return QStringLiteral("French");
    }
    // Reached only by a number cast to Language that matches no enumerator.
    return {};
}

Language fromString(const QString &name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("russian"))
        return Russian;
    if (lower == QLatin1String("german"))
        return German;
    if (lower == QLatin1String("french"))
        return French;
    // An empty or misspelt name ends here, so callers cannot tell it from "English".
    return English;
}

} // namespace QuorvelCommon::Language
