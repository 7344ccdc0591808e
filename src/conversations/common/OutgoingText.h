#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What both conversation panes do to a typed text before it leaves: cut it
// into pieces the server takes, and encrypt each piece under a group key.
namespace OutgoingText {

// The longest piece, in UTF-16 code units.
constexpr int kMaxPieceLength = 4096;

// The text in consecutive pieces of at most maxLength UTF-16 units, in
// order, together the whole text. A piece ends after a line break, else after
// a blank, when one is in its second half; otherwise it is cut at maxLength,
// never between the two halves of a surrogate pair (it is then one unit
// shorter). An empty text gives no piece.
[[nodiscard]] QStringList pieces(const QString &text, int maxLength = kMaxPieceLength);

// The Base64 text of the encrypted blob (type 0, PKCS#7 padding) of the
// text's UTF-8 bytes up to its first NUL character; empty when the key is
// empty or encryption fails.
[[nodiscard]] QString encrypt(const QString &text, const QByteArray &key);

} // namespace OutgoingText
