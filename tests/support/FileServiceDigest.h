#pragma once

#include <QByteArray>

#include <memory>

struct evp_md_ctx_st;

namespace TestSupport {

// SHA-256 of a stream fed piece by piece, through OpenSSL (the CPU's SHA
// instructions): the file service digests every upload as it arrives, and
// Qt's own SHA-256 took longer than the transfer itself.
class FileServiceDigest
{
public:
    FileServiceDigest();
    ~FileServiceDigest();
    FileServiceDigest(const FileServiceDigest &) = delete;
    FileServiceDigest &operator=(const FileServiceDigest &) = delete;

    void addData(const char *data, qint64 size);
    void addData(const QByteArray &data) { addData(data.constData(), data.size()); }
    // The digest of everything added; empty when OpenSSL failed. Ends the stream.
    QByteArray result();

private:
    struct Free
    {
        void operator()(evp_md_ctx_st *context) const noexcept;
    };
    std::unique_ptr<evp_md_ctx_st, Free> m_context;
    bool m_failed = false;
};

} // namespace TestSupport
