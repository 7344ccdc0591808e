/*
 * Turns two account ids and public keys into one string of 60 digits that comes out the same
 * whichever side is named first. code() makes a fingerprint per side by repeated SHA-512, orders
 * the two by account id, hashes them together and cuts the result into five-digit groups; groups()
 * splits such a string for display. One digest context serves every round, so the rounds run
 * strictly one after another. A failure at any step ends in an empty string.
 */
#include "SecurityCode.h"

#include "OsslHandles.h"
#include "crypto_logging.h"

#include <openssl/evp.h>

#include <utility>

using namespace QuorvelCrypto;

namespace SecurityCode {

namespace {

using Md = std::unique_ptr<EVP_MD, OsslFree<&EVP_MD_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, OsslFree<&EVP_MD_CTX_free>>;

// Twelve chunks of 5 bytes give five digits each, 60 in all; the last 4 of the digest's 64 bytes
// are not used.
constexpr int kCodeBytes = 60;
constexpr int kChunkBytes = 5;

// Hashes the three parts back to back, with no separator or length between them. Each call starts
// the context afresh. out needs room for 64 bytes and holds a digest only when this returns true.
bool digestOnce(EVP_MD_CTX *ctx, const EVP_MD *md, const QByteArray &first, const QByteArray &second,
                const QByteArray &third, unsigned char *out)
{
    unsigned int length = 0;
    return EVP_DigestInit_ex(ctx, md, nullptr) == 1
        && EVP_DigestUpdate(ctx, first.constData(), static_cast<size_t>(first.size())) == 1
        && EVP_DigestUpdate(ctx, second.constData(), static_cast<size_t>(second.size())) == 1
        && EVP_DigestUpdate(ctx, third.constData(), static_cast<size_t>(third.size())) == 1
        && EVP_DigestFinal_ex(ctx, out, &length) == 1 && length == 64;
}

} // namespace

namespace {

// One side's fingerprint: the iterated digest of its key and account id.
QByteArray fingerprint(EVP_MD_CTX *ctx, const EVP_MD *md, int accountId, const QByteArray &publicKeyDer)
{
    const char version[2] = {char((kVersion >> 8) & 0xff), char(kVersion & 0xff)};
    unsigned char digest[64];
    bool ok
        = digestOnce(ctx, md, QByteArray(version, 2), publicKeyDer, QByteArray::number(accountId), digest);
    // Each round mixes the key in again, so a side costs 5201 digests: the first one and 5200
    // rounds. The first failure ends the loop.
    for (int i = 0; ok && i < kIterations; ++i) {
        const QByteArray previous(reinterpret_cast<const char *>(digest), sizeof digest);
        ok = digestOnce(ctx, md, previous, publicKeyDer, QByteArray(), digest);
    }
    if (!ok)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest);
}

} // namespace

QString code(int firstId, const QByteArray &firstKeyDer, int secondId, const QByteArray &secondKeyDer)
{
    if (firstKeyDer.isEmpty() || secondKeyDer.isEmpty())
        return QString();
    // Fetched once and shared by the 10403 digests of a code, instead of being looked up for each.
    const Md md(EVP_MD_fetch(nullptr, "SHA512", nullptr));
    const MdCtx ctx(EVP_MD_CTX_new());
    if (!md || !ctx) {
        const QString errors = drainErrors();
        qCWarning(lcCrypto) << "security code: no SHA-512:" << errors;
        return QString();
    }
    QByteArray first = fingerprint(ctx.get(), md.get(), firstId, firstKeyDer);
    QByteArray second = fingerprint(ctx.get(), md.get(), secondId, secondKeyDer);
    // Both people put the same side first: the smaller account id's.
    if (secondId < firstId)
        std::swap(first, second);
    const char version[2] = {char((kVersion >> 8) & 0xff), char(kVersion & 0xff)};
    unsigned char digest[64];
    if (first.isEmpty() || second.isEmpty()
        || !digestOnce(ctx.get(), md.get(), QByteArray(version, 2), first, second, digest)) {
        const QString errors = drainErrors();
        qCWarning(lcCrypto) << "security code: digest failed:" << errors;
        return QString();
    }
    // Every group comes from the digest of both sides: a change of either
    // key changes all of them, so comparing any part of the code compares both keys.
    QString digits;
    digits.reserve(kDigits);
    for (int chunk = 0; chunk < kCodeBytes; chunk += kChunkBytes) {
        // Five bytes are 40 bits and fit easily. The bytes 0, 0, 0, 1, 2 make 258, written with
        // leading zeros as 00258; without the padding the groups would lose their fixed width.
        quint64 value = 0;
        for (int i = 0; i < kChunkBytes; ++i)
            value = (value << 8) | digest[chunk + i];
        digits += QStringLiteral("%1").arg(value % 100000, kGroupLength, 10, QLatin1Char('0'));
    }
    return digits;
}

QStringList groups(const QString &digits)
{
    QStringList result;
    // The last group is shorter when the length is no multiple of five: 12 characters give groups
    // of 5, 5 and 2. An empty string gives an empty list.
    for (int at = 0; at < digits.size(); at += kGroupLength)
        result.append(digits.mid(at, kGroupLength));
    return result;
}

} // namespace SecurityCode
