#pragma once

#include <QString>

// A mention of a person in a text: "@" and their login, as it is typed and
// as every client shows it (plain text). It counts where it stands as a
// word of its own: at the start or after a character that is no part of a
// login, and not followed by one ("@bob," and "(@bob)" name bob, "@bobby"
// and "mail@bob" do not, nor does "@bob.smith" name bob).
class Mentions
{
public:
    Mentions() = delete;

    static QString of(const QString &login) { return QLatin1Char('@') + login; }
    // Whether the text mentions the login (letters compared without case).
    static bool names(const QString &text, const QString &login);
    // Whether the character may be part of a login.
    static bool isLoginCharacter(QChar character);
};
