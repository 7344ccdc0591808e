#include "ZK_Crypt.h"

#include "OsslHandles.h"
#include "crypto_logging.h"

#include <QIODevice>

#include <algorithm>
#include <utility>

#ifdef QUORVEL_HAVE_ISAL
#include <isa-l/crc.h>
#else
#include <zlib.h>
#endif

using namespace QuorvelCrypto;

namespace {

constexpr int kTypeSize = 2;
constexpr int kCrcSize = 4;

bool keyUsable(const QByteArray &key, const char *operation)
{
    if (key.size() >= ZK_Crypt::kKeySize)
        return true;
    qCWarning(lcCrypto) << operation << "refused: key of" << key.size() << "bytes, need"
                        << ZK_Crypt::kKeySize;
    return false;
}

const EVP_CIPHER *aes256Ecb()
{
    // Fetched once for the process instead of at every context set-up.
    static EVP_CIPHER *const fetched = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    return fetched ? fetched : EVP_aes_256_ecb();
}

// AES-256 applied to each 16-byte block on its own (the wire format), run
// through one cipher context over whole buffers. Input may come in pieces of
// any length; whole blocks come out as soon as they are complete.
class AesEcb
{
public:
    AesEcb(const QByteArray &key, bool encrypting)
        : m_ctx(EVP_CIPHER_CTX_new())
    {
        m_ok = m_ctx
            && EVP_CipherInit_ex(m_ctx.get(), aes256Ecb(), nullptr,
                                 reinterpret_cast<const unsigned char *>(key.constData()), nullptr,
                                 encrypting ? 1 : 0)
                == 1
            && EVP_CIPHER_CTX_set_padding(m_ctx.get(), 0) == 1;
    }

    // Bytes written to out, or -1 on failure.
    int update(const char *in, int length, char *out)
    {
        int written = 0;
        if (m_ok && length > 0)
            m_ok = EVP_CipherUpdate(m_ctx.get(), reinterpret_cast<unsigned char *>(out), &written,
                                    reinterpret_cast<const unsigned char *>(in), length)
                == 1;
        if (!m_ok) {
            const QString errors = drainErrors();
            qCWarning(lcCrypto) << "AES failed:" << errors;
            return -1;
        }
        return written;
    }

private:
    CipherCtx m_ctx;
    bool m_ok = false;
};

QByteArray cipherFrame(const QByteArray &frame, const QByteArray &key, bool encrypting)
{
    QByteArray out(frame.size(), Qt::Uninitialized);
    AesEcb aes(key, encrypting);
    if (aes.update(frame.constData(), frame.size(), out.data()) != frame.size())
        return QByteArray();
    return out;
}

// Writes the padding for a frame of frameLength bytes to tail and returns
// its length; 0 for no padding.
int paddingBytes(int frameLength, ZK_Crypt::PaddingType padding, char (&tail)[ZK_Crypt::kBlockSize])
{
    if (padding != ZK_Crypt::PaddingPKCS7 && padding != ZK_Crypt::PaddingLegacy)
        return 0;
    const int p = ZK_Crypt::kBlockSize - frameLength % ZK_Crypt::kBlockSize;
    std::fill(tail, tail + p, padding == ZK_Crypt::PaddingPKCS7 ? static_cast<char>(p) : '\0');
    tail[p - 1] = static_cast<char>(p);
    return p;
}

void logCrcMismatch(const QByteArray &computed, const QByteArray &expected)
{
    qCCritical(lcCrypto) << "wrong crc" << ZK_Crypt::hashToText(computed)
                         << "expected:" << ZK_Crypt::hashToText(expected);
}

// The running CRC-32 (see ZK_Crypt::CRC32) over raw bytes.
ZK_Crypt::Crc32Context crcUpdate(ZK_Crypt::Crc32Context crc, const char *data, qint64 length)
{
    // Both libraries compute the gzip CRC-32 and complement before and after
    // the table steps; undo both so the value can be carried from piece to
    // piece. ISA-L folds with carry-less multiplication and is an order of
    // magnitude faster than zlib's table, which matters on every blob.
    if (length <= 0)
        return crc;
#ifdef QUORVEL_HAVE_ISAL
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    return ~static_cast<ZK_Crypt::Crc32Context>(
        crc32_gzip_refl(static_cast<uint32_t>(~crc & 0xFFFFFFFFu), bytes, static_cast<uint64_t>(length)));
#else
    const auto *bytes = reinterpret_cast<const Bytef *>(data);
    return ~static_cast<ZK_Crypt::Crc32Context>(
        crc32_z(~crc & 0xFFFFFFFFu, bytes, static_cast<size_t>(length)));
#endif
}

// Large buffers go through the cipher and the CRC in pieces of this size, so
// the CRC reads what the cipher has just touched from the first-level cache:
// one pass over memory instead of two.
constexpr int kPassPiece = 16 * 1024;

// The largest padding the removal rule can take off (the last byte read as a
// signed number); payload bytes before it are final before the last block is seen.
constexpr int kMaxPaddingRemoved = 127;

QByteArray crcBytes(ZK_Crypt::Crc32Context running)
{
    const ZK_Crypt::Crc32Context crc = ~running;
    QByteArray bytes(kCrcSize, Qt::Uninitialized);
    for (int i = 0; i < kCrcSize; ++i)
        bytes[i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace

QByteArray ZK_Crypt::CRC32(const QByteArray &data)
{
    return crcBytes(CRC32(0xFFFFFFFFu, data));
}

ZK_Crypt::Crc32Context ZK_Crypt::CRC32(Crc32Context crc, const QByteArray &data)
{
    return crcUpdate(crc, data.constData(), data.size());
}

void ZK_Crypt::makePaddingPKCS7(QByteArray &data)
{
    char tail[kBlockSize];
    data.append(tail, paddingBytes(data.size(), PaddingPKCS7, tail));
}

void ZK_Crypt::makePaddingLegacy(QByteArray &data)
{
    char tail[kBlockSize];
    data.append(tail, paddingBytes(data.size(), PaddingLegacy, tail));
}

QByteArray ZK_Crypt::removePadding16(const QByteArray &data)
{
    if (data.isEmpty())
        return data;
    const int v = static_cast<signed char>(data.back());
    if (v <= 0)
        return data;
    return data.left(qMax(0, data.size() - v));
}

QByteArray ZK_Crypt::Encrypt_1(QByteArray &frame, const QByteArray &key, PaddingType padding)
{
    if (!keyUsable(key, "Encrypt_1"))
        return QByteArray();
    char tail[kBlockSize];
    frame.append(tail, paddingBytes(frame.size(), padding, tail));
    if (frame.size() % kBlockSize != 0) {
        qCWarning(lcCrypto) << "Encrypt_1 refused: unpadded frame of" << frame.size() << "bytes";
        return QByteArray();
    }
    return cipherFrame(frame, key, true);
}

QByteArray ZK_Crypt::Decrypt_1(const QByteArray &ciphertext, const QByteArray &key, bool keepPadding)
{
    if (!keyUsable(key, "Decrypt_1"))
        return QByteArray();
    if (ciphertext.size() % kBlockSize != 0) {
        qCWarning(lcCrypto) << "Decrypt_1 refused: ciphertext of" << ciphertext.size() << "bytes";
        return QByteArray();
    }
    const QByteArray frame = cipherFrame(ciphertext, key, false);
    return keepPadding ? frame : removePadding16(frame);
}

QByteArray ZK_Crypt::encrypt(const QByteArray &data, const QByteArray &key, EncryptionType type,
                             PaddingType padding)
{
    qCInfo(lcCrypto) << "encrypt(data, key, type, padding) size:" << data.size();
    if (type != AES256) {
        qCWarning(lcCrypto) << "encrypt: unknown type" << type;
        return QByteArray();
    }
    if (!keyUsable(key, "encrypt"))
        return QByteArray();
    const int frameLength = kCrcSize + data.size();
    char tail[kBlockSize];
    const int p = paddingBytes(frameLength, padding, tail);
    if ((frameLength + p) % kBlockSize != 0) {
        qCWarning(lcCrypto) << "encrypt refused: unpadded frame of" << frameLength << "bytes";
        return QByteArray();
    }
    QByteArray blob(kTypeSize + frameLength + p, Qt::Uninitialized);
    blob[0] = '\0';
    blob[1] = '\0';
    char *const frame = blob.data() + kTypeSize;

    // Each block is enciphered on its own, so the order is free: the whole
    // blocks of payload after the first go straight from data to the blob,
    // piece by piece with the CRC over the same bytes; the first block (CRC
    // and the first payload bytes) and the last (payload end and padding)
    // are put together last.
    const char *const payload = data.constData();
    const int wholeBlocks = frameLength / kBlockSize;
    const int headPayload = kBlockSize - kCrcSize;
    AesEcb aes(key, true);
    Crc32Context running = 0xFFFFFFFFu;
    int done = 0; // payload bytes taken into the CRC and enciphered
    if (wholeBlocks >= 1) {
        running = crcUpdate(running, payload, headPayload);
        done = headPayload;
        const int middleEnd = wholeBlocks * kBlockSize - kCrcSize;
        while (done < middleEnd) {
            const int length = qMin(kPassPiece, middleEnd - done);
            running = crcUpdate(running, payload + done, length);
            if (aes.update(payload + done, length, frame + kCrcSize + done) != length)
                return QByteArray();
            done += length;
        }
    }
    running = crcUpdate(running, payload + done, data.size() - done);
    const QByteArray crc = crcBytes(running);

    // The blocks still to encipher, at most two: [head][..][tail].
    char block[2 * kBlockSize];
    int at = 0;
    if (wholeBlocks >= 1) {
        std::copy(crc.constData(), crc.constData() + kCrcSize, block);
        std::copy(payload, payload + headPayload, block + kCrcSize);
        if (aes.update(block, kBlockSize, frame) != kBlockSize)
            return QByteArray();
        const int rest = data.size() - done;
        std::copy(payload + done, payload + data.size(), block);
        std::copy(tail, tail + p, block + rest);
        at = rest + p;
        if (at > 0 && aes.update(block, at, frame + kCrcSize + done) != at)
            return QByteArray();
    } else {
        std::copy(crc.constData(), crc.constData() + kCrcSize, block);
        std::copy(payload, payload + data.size(), block + kCrcSize);
        std::copy(tail, tail + p, block + frameLength);
        at = frameLength + p;
        if (aes.update(block, at, frame) != at)
            return QByteArray();
    }
    return blob;
}

QByteArray ZK_Crypt::decrypt(const QByteArray &blob, const QByteArray &key)
{
    qCInfo(lcCrypto) << "decrypt(data, key) size:" << blob.size();
    if (blob.size() <= 6)
        return QByteArray();
    const int type = (static_cast<uchar>(blob.at(0)) << 8) | static_cast<uchar>(blob.at(1));
    if (type != AES256) {
        qCCritical(lcCrypto) << "wrong enc type" << type;
        return QByteArray();
    }
    if (!keyUsable(key, "decrypt"))
        return QByteArray();
    const int cipherLength = blob.size() - kTypeSize;
    if (cipherLength % kBlockSize != 0) {
        qCCritical(lcCrypto) << "wrong crc: ciphertext of" << cipherLength << "bytes is not whole blocks";
        return QByteArray();
    }
    // The first block holds the CRC; the rest of the frame is deciphered
    // straight into the payload's buffer, piece by piece with the CRC over
    // the payload bytes that no padding can reach.
    char first[kBlockSize];
    QByteArray payload(cipherLength - kCrcSize, Qt::Uninitialized);
    char *const plain = payload.data();
    const char *const cipher = blob.constData() + kTypeSize;
    AesEcb aes(key, false);
    if (aes.update(cipher, kBlockSize, first) != kBlockSize)
        return QByteArray();
    std::copy(first + kCrcSize, first + kBlockSize, plain);

    const int headPayload = kBlockSize - kCrcSize;
    const int safeEnd = qMax(0, payload.size() - kMaxPaddingRemoved);
    Crc32Context running = 0xFFFFFFFFu;
    int checked = qMin(headPayload, safeEnd);
    running = crcUpdate(running, plain, checked);
    for (int offset = kBlockSize; offset < cipherLength;) {
        const int length = qMin(kPassPiece, cipherLength - offset);
        char *const target = plain + offset - kCrcSize;
        if (aes.update(cipher + offset, length, target) != length)
            return QByteArray();
        offset += length;
        const int reach = qMin(offset - kCrcSize, safeEnd);
        if (reach > checked) {
            running = crcUpdate(running, plain + checked, reach - checked);
            checked = reach;
        }
    }

    // Padding: the frame's last byte read as a signed number, when positive.
    int frameLength = cipherLength;
    const int v = static_cast<signed char>(payload.back());
    if (v > 0)
        frameLength = qMax(0, frameLength - v);
    const QByteArray stored(first, qMin(kCrcSize, frameLength));
    const int payloadLength = qMax(0, frameLength - kCrcSize);
    running = crcUpdate(running, plain + checked, payloadLength - checked);
    payload.resize(payloadLength);
    const QByteArray computed = crcBytes(running);
    if (computed != stored) {
        logCrcMismatch(computed, stored);
        return QByteArray();
    }
    return payload;
}

QByteArray ZK_Crypt::encrypt_chunk(QByteArray &chunk, const QByteArray &key, EncryptionType type,
                                   PaddingType padding)
{
    if (type != AES256)
        return QByteArray();
    return Encrypt_1_mem_opimized(chunk, key, padding);
}

QByteArray ZK_Crypt::Encrypt_1_mem_opimized(QByteArray &chunk, const QByteArray &key, PaddingType padding)
{
    if (!keyUsable(key, "Encrypt_1_mem_opimized"))
        return QByteArray();
    if (padding == PaddingPKCS7 || padding == PaddingLegacy)
        chunk.reserve(chunk.size() + kBlockSize);
    return Encrypt_1(chunk, key, padding);
}

bool ZK_Crypt::encrypt_mem_opimized(QByteArray &data, const QByteArray &key, EncryptionType type,
                                    QByteArray &out)
{
    // data: four bytes of room followed by the payload; the room receives the
    // payload's CRC-32 and out the whole blob.
    if (type != AES256 || data.size() < kCrcSize || !keyUsable(key, "encrypt_mem_opimized"))
        return false;
    const QByteArray crc
        = CRC32(QByteArray::fromRawData(data.constData() + kCrcSize, data.size() - kCrcSize));
    data.replace(0, kCrcSize, crc);
    const QByteArray ciphertext = Encrypt_1_mem_opimized(data, key, PaddingPKCS7);
    if (ciphertext.isEmpty())
        return false;
    out.clear();
    out.reserve(kTypeSize + ciphertext.size());
    out.append(QByteArray(kTypeSize, '\0'));
    out.append(ciphertext);
    return true;
}

bool ZK_Crypt::decrypt(QIODevice *in, QIODevice *out, const QByteArray &key)
{
    if (!in || !out)
        return false;
    const qint64 size = in->size();
    qCInfo(lcCrypto) << "decrypt(QIODevice*, QIODevice*, key) size:" << size;
    if (size < 7) {
        qCCritical(lcCrypto) << "ecnryptedData->size() <= 6";
        return false;
    }
    if (!keyUsable(key, "decrypt"))
        return false;
    if (!in->seek(0) || !out->seek(0))
        return false;
    const QByteArray typeBytes = in->read(kTypeSize);
    const int type = typeBytes.size() == kTypeSize
        ? (static_cast<uchar>(typeBytes.at(0)) << 8) | static_cast<uchar>(typeBytes.at(1))
        : -1;
    if (type != AES256) {
        qCCritical(lcCrypto) << "wrong enc type" << type;
        return false;
    }
    if ((size - kTypeSize) % kBlockSize != 0) {
        qCCritical(lcCrypto) << "wrong crc: stream of" << size - kTypeSize << "bytes is not whole blocks";
        return false;
    }

    // One buffer for the ciphertext and one for the plaintext, reused for
    // every chunk, so memory stays at two chunks whatever the stream's
    // length. The CRC is taken while writing, over the bytes just
    // deciphered; only the end of the last chunk waits for the padding.
    // A short write fails the stream.
    QByteArray cipherBuffer(static_cast<int>(kChunkSize), Qt::Uninitialized);
    QByteArray plainBuffer(static_cast<int>(kChunkSize), Qt::Uninitialized);
    char *const plain = plainBuffer.data();
    AesEcb aes(key, false);
    Crc32Context running = 0xFFFFFFFFu;
    QByteArray stored;
    bool first = true;
    for (;;) {
        const qint64 read = in->read(cipherBuffer.data(), kChunkSize);
        if (read <= 0)
            break;
        const int n = static_cast<int>(read);
        const bool last = n < kChunkSize || in->pos() >= size;
        if (n % kBlockSize != 0) {
            qCCritical(lcCrypto) << "wrong crc: short read of" << n << "bytes";
            return false;
        }
        const int skip = first ? kCrcSize : 0;
        const int safeEnd = last ? qMax(skip, n - kMaxPaddingRemoved) : n;
        int checked = skip;
        for (int offset = 0; offset < n;) {
            const int length = qMin(kPassPiece, n - offset);
            if (aes.update(cipherBuffer.constData() + offset, length, plain + offset) != length)
                return false;
            offset += length;
            const int reach = qMin(offset, safeEnd);
            if (reach > checked) {
                running = crcUpdate(running, plain + checked, reach - checked);
                checked = reach;
            }
        }
        int keep = n;
        if (last) {
            const int v = static_cast<signed char>(plain[n - 1]);
            if (v > 0)
                keep = qMax(0, n - v);
        }
        if (first) {
            stored = QByteArray(plain, qMin(kCrcSize, keep));
            first = false;
        }
        if (keep > checked)
            running = crcUpdate(running, plain + checked, keep - checked);
        const int begin = qMin(skip, keep);
        if (keep > begin && out->write(plain + begin, keep - begin) != keep - begin) {
            qCCritical(lcCrypto) << "decrypt: writing the output failed:" << out->errorString();
            return false;
        }
        if (last)
            break;
    }
    const QByteArray computed = crcBytes(running);
    if (computed != stored) {
        logCrcMismatch(computed, stored);
        return false;
    }
    return true;
}
