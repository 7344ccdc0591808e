#pragma once

// The RSA private key read from, and written as, PEM text without a copy of
// its secret bytes left behind: the Base64, the DER and the numbers live in
// SecretBytes (wiped when they go) and reach OpenSSL as numbers, not as
// text. OpenSSL's own PEM and DER readers and writers free their copies of
// the DER without wiping them. Private to src/crypto.

#include "OsslHandles.h"

#include <QByteArray>

namespace QuorvelCrypto {

// The key in PEM text: PKCS#1 ("RSA PRIVATE KEY") or PKCS#8 ("PRIVATE KEY"),
// unencrypted, two primes. Null for anything else.
PKey readRsaPrivateKey(const QByteArray &pem);

// The PKCS#1 PEM text of the key's private half; empty on failure. The
// caller wipes what it gets (cleanse) when done with it.
QByteArray writeRsaPrivateKey(EVP_PKEY *key);

} // namespace QuorvelCrypto
