#pragma once

#include <QString>

// A forwarded text as it goes out: a first line naming who wrote it, then
// the text, plain so that every client shows it as it is:
//
//   Переслано от Алиса:
//   <the text>
//
// The line is always added, even to a text that starts with such a line: the
// one who sent it is named, never a name the text itself claims.
namespace ForwardedText {

inline const QString kLead = QStringLiteral("Переслано от ");

inline QString make(const QString &author, const QString &text)
{
    return kLead + author + QStringLiteral(":\n") + text;
}

} // namespace ForwardedText
