#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The text of a stored message in fewer bytes than UTF-8 where it is
// Russian: one byte per ASCII character, per Cyrillic letter of the Russian
// alphabet and per common typographic sign; any other run of characters is
// kept as UTF-8 behind an escape and its length. Private to the index (its
// files' format), never on the wire.
namespace CompactText {

QByteArray encode(const QString &text);
// encode() at the end of bytes.
void appendEncoded(const QString &text, QByteArray &bytes);
// Nothing for bytes that no text encodes to.
std::optional<QString> decode(const QByteArray &bytes);

} // namespace CompactText
