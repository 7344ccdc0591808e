#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The security code two people compare to know that each holds the other's
// real public key: 60 digits, the same on both sides.
//
// Per side, an iterated hash in the manner of the well-studied safety-number
// construction: SHA-512 over the version (two bytes, big-endian), the public
// key (DER, SubjectPublicKeyInfo) and the account id (decimal text), then
// kIterations times SHA-512 over the previous digest and the key. The two
// sides' digests, the smaller account id's first, go into one more SHA-512
// with the version; its first 60 bytes are twelve 5-byte big-endian numbers,
// each modulo 100,000 written as five digits. Every group depends on both
// keys: whichever part of the code two people compare, they compare both.
namespace SecurityCode {

constexpr int kVersion = 1;
constexpr int kIterations = 5200;
constexpr int kDigits = 60;
constexpr int kGroupLength = 5;

// The 60 digits of two sides, the same whichever side asks; empty for an
// empty key or a failed digest.
[[nodiscard]] QString code(int firstId, const QByteArray &firstKeyDer, int secondId,
                           const QByteArray &secondKeyDer);

// The 12 groups of five digits of a code.
[[nodiscard]] QStringList groups(const QString &digits);

} // namespace SecurityCode
