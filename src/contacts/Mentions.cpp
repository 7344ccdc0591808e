/*
 * Finds a login's mention by searching for its token and checking the characters on both sides of
 * each hit.
 */
#include "Mentions.h"

bool Mentions::isLoginCharacter(QChar character)
{
    return character.isLetterOrNumber() || character == QLatin1Char('_') || character == QLatin1Char('-')
        || character == QLatin1Char('.');
}

bool Mentions::names(const QString &text, const QString &login)
{
    // An empty login would leave a bare "@" as the token, which could match by itself.
    if (login.isEmpty())
        return false;
    const QString token = of(login);
    // A rejected hit does not end the search: in "@bobby @bob" the hit at 0 fails and the one at 7
    // counts.
    for (int at = text.indexOf(token, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(token, at + 1, Qt::CaseInsensitive)) {
        if (at > 0 && isLoginCharacter(text.at(at - 1)))
            continue;
        const int end = at + token.size();
        if (end == text.size())
            return true;
        const QChar next = text.at(end);
        // A full stop ends the sentence, unless the login goes on after it.
        if (next == QLatin1Char('.')) {
            if (end + 1 == text.size() || !isLoginCharacter(text.at(end + 1)))
                return true;
            continue;
        }
        if (!isLoginCharacter(next))
            return true;
    }
    return false;
}
