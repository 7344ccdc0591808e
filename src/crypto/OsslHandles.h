#pragma once

// RAII owners for the OpenSSL handles of the crypto service. Private to
// src/crypto: public headers never include OpenSSL.

#include <QByteArray>
#include <QString>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>

#include <memory>

namespace QuorvelCrypto {

template<auto Free> struct OsslFree
{
    template<class T> void operator()(T *p) const noexcept { Free(p); }
};

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, OsslFree<&EVP_CIPHER_CTX_free>>;
using PKey = std::unique_ptr<EVP_PKEY, OsslFree<&EVP_PKEY_free>>;
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, OsslFree<&EVP_PKEY_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, OsslFree<&EVP_MD_CTX_free>>;
using Bio = std::unique_ptr<BIO, OsslFree<&BIO_free_all>>;
using EncoderCtx = std::unique_ptr<OSSL_ENCODER_CTX, OsslFree<&OSSL_ENCODER_CTX_free>>;
using DecoderCtx = std::unique_ptr<OSSL_DECODER_CTX, OsslFree<&OSSL_DECODER_CTX_free>>;

// Overwrites the bytes of a buffer that held key material, then empties it.
inline void cleanse(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

// Empties OpenSSL's error queue of this thread into one line of text.
QString drainErrors();

} // namespace QuorvelCrypto
