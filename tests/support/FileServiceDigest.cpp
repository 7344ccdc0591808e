/*
 * Feeds bytes into an OpenSSL SHA-256 context and hands out the finished digest once. One flag,
 * m_failed, stands for both an OpenSSL error and a finished stream: once it is set, further data
 * is dropped and a further result is empty.
 */
#include "FileServiceDigest.h"

#include "support_logging.h"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace TestSupport {

void FileServiceDigest::Free::operator()(evp_md_ctx_st *context) const noexcept
{
    EVP_MD_CTX_free(context);
}

FileServiceDigest::FileServiceDigest()
    : m_context(EVP_MD_CTX_new())
{
    m_failed = !m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) != 1;
    if (m_failed)
        qCWarning(lcTestServer) << "file service: SHA-256 unavailable:" << ERR_get_error();
}

FileServiceDigest::~FileServiceDigest() = default;

void FileServiceDigest::addData(const char *data, qint64 size)
{
    if (!m_failed && size > 0 && EVP_DigestUpdate(m_context.get(), data, size_t(size)) != 1) {
        qCWarning(lcTestServer) << "file service: SHA-256 failed:" << ERR_get_error();
        m_failed = true;
    }
}

QByteArray FileServiceDigest::result()
{
    // EVP_MAX_MD_SIZE leaves room for the longest digest OpenSSL makes; for SHA-256 length comes
    // back as 32 and the array is cut to that.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (m_failed
        || EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char *>(digest.data()), &length)
            != 1) {
        m_failed = true;
        return QByteArray();
    }
    m_failed = true; // the context is spent
    digest.resize(int(length));
    return digest;
}

} // namespace TestSupport
