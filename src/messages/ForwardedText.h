#pragma once

#include <QString>

// A forwarded text as it goes out: a first line naming who wrote it, then
// the text, plain so that every client shows it as it is:
//
//   Переслано от Алиса:
//   <the text>
//
// A text forwarded again keeps the line of the one who wrote it.
namespace ForwardedText {

inline const QString kLead = QStringLiteral("Переслано от ");

inline bool isForwarded(const QString &text)
{
    const int lineEnd = text.indexOf(QLatin1Char('\n'));
    return text.startsWith(kLead) && lineEnd > kLead.size() && text.at(lineEnd - 1) == QLatin1Char(':');
}

inline QString make(const QString &author, const QString &text)
{
    if (isForwarded(text))
        return text;
    return kLead + author + QStringLiteral(":\n") + text;
}

} // namespace ForwardedText
