#include "PrivateKeyCodec.h"

#include "SecretBytes.h"
#include "crypto_logging.h"

#include <openssl/core_names.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>

namespace QuorvelCrypto {

namespace {

const QByteArray kPkcs1Begin = QByteArrayLiteral("-----BEGIN RSA PRIVATE KEY-----");
const QByteArray kPkcs1End = QByteArrayLiteral("-----END RSA PRIVATE KEY-----");
const QByteArray kPkcs8Begin = QByteArrayLiteral("-----BEGIN PRIVATE KEY-----");
const QByteArray kPkcs8End = QByteArrayLiteral("-----END PRIVATE KEY-----");

constexpr unsigned char kTagInteger = 0x02;
constexpr unsigned char kTagOctetString = 0x04;
constexpr unsigned char kTagNull = 0x05;
constexpr unsigned char kTagOid = 0x06;
constexpr unsigned char kTagSequence = 0x30;

// rsaEncryption, 1.2.840.113549.1.1.1
constexpr std::array<unsigned char, 9> kRsaOid {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01};

// The numbers of a two-prime RSAPrivateKey, in its order.
constexpr int kNumbers = 8;
const char *const kParamNames[kNumbers] = {
    OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_E,
    OSSL_PKEY_PARAM_RSA_D,         OSSL_PKEY_PARAM_RSA_FACTOR1,
    OSSL_PKEY_PARAM_RSA_FACTOR2,   OSSL_PKEY_PARAM_RSA_EXPONENT1,
    OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1,
};

constexpr int kPemLine = 64;
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Decodes the Base64 body of a PEM block (line breaks and spaces skipped,
// "=" only at the end) into a buffer of its own; invalid when it is not that.
SecretBytes decodeBase64(const char *text, std::size_t length)
{
    SecretBytes out(length / 4 * 3 + 3);
    if (!out.isValid())
        return SecretBytes();
    std::size_t written = 0;
    quint32 group = 0;
    int held = 0;
    int padding = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = base64Value(c);
        if (value < 0 || padding > 0)
            return SecretBytes();
        group = group << 6 | quint32(value);
        if (++held == 4) {
            out.data()[written++] = static_cast<unsigned char>(group >> 16);
            out.data()[written++] = static_cast<unsigned char>(group >> 8);
            out.data()[written++] = static_cast<unsigned char>(group);
            group = 0;
            held = 0;
        }
    }
    if (padding > 2 || (held + padding) % 4 != 0 || held == 1) {
        group = 0;
        return SecretBytes();
    }
    if (held == 2) {
        out.data()[written++] = static_cast<unsigned char>(group >> 4);
    } else if (held == 3) {
        out.data()[written++] = static_cast<unsigned char>(group >> 10);
        out.data()[written++] = static_cast<unsigned char>(group >> 2);
    }
    group = 0;
    out.truncate(written);
    return out;
}

// One DER element after another, within bounds.
class DerReader
{
public:
    DerReader(const unsigned char *data, std::size_t length)
        : m_at(data)
        , m_left(length)
    {
    }

    bool atEnd() const { return m_left == 0; }

    // The next element if it has this tag: its content.
    bool next(unsigned char tag, const unsigned char **content, std::size_t *length)
    {
        if (m_left < 2 || m_at[0] != tag)
            return false;
        std::size_t size = m_at[1];
        std::size_t header = 2;
        if (size & 0x80) {
            const std::size_t bytes = size & 0x7f;
            if (bytes == 0 || bytes > 3 || m_left < 2 + bytes)
                return false;
            size = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                size = size << 8 | m_at[2 + i];
            header += bytes;
        }
        if (size > m_left - header)
            return false;
        *content = m_at + header;
        *length = size;
        m_at += header + size;
        m_left -= header + size;
        return true;
    }

    // The next element, a non-negative INTEGER: its magnitude, big-endian,
    // without leading zeros.
    bool nextNumber(const unsigned char **digits, std::size_t *length)
    {
        if (!next(kTagInteger, digits, length) || *length == 0 || (**digits & 0x80))
            return false;
        while (*length > 0 && **digits == 0) {
            ++*digits;
            --*length;
        }
        return true;
    }

private:
    const unsigned char *m_at;
    std::size_t m_left;
};

// A number as OpenSSL's parameters take it: native byte order.
SecretBytes nativeNumber(const unsigned char *bigEndian, std::size_t length)
{
    SecretBytes out(std::max<std::size_t>(length, 1));
    if (!out.isValid())
        return out;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    std::reverse_copy(bigEndian, bigEndian + length, out.data());
#else
    std::copy(bigEndian, bigEndian + length, out.data() + out.size() - length);
#endif
    return out;
}

// The key of a PKCS#1 RSAPrivateKey (version 0: two primes).
PKey keyOfPkcs1(const unsigned char *der, std::size_t length)
{
    DerReader outer(der, length);
    const unsigned char *content = nullptr;
    std::size_t size = 0;
    if (!outer.next(kTagSequence, &content, &size) || !outer.atEnd())
        return PKey();
    DerReader fields(content, size);
    const unsigned char *digits = nullptr;
    std::size_t digitCount = 0;
    if (!fields.nextNumber(&digits, &digitCount) || digitCount != 0)
        return PKey();
    SecretBytes numbers[kNumbers];
    OSSL_PARAM params[kNumbers + 1];
    for (int i = 0; i < kNumbers; ++i) {
        if (!fields.nextNumber(&digits, &digitCount))
            return PKey();
        numbers[i] = nativeNumber(digits, digitCount);
        if (!numbers[i].isValid())
            return PKey();
        params[i] = OSSL_PARAM_construct_BN(kParamNames[i], numbers[i].data(), numbers[i].size());
    }
    params[kNumbers] = OSSL_PARAM_construct_end();
    if (!fields.atEnd())
        return PKey();
    PKeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *key = nullptr;
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1
        || EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_KEYPAIR, params) != 1) {
        const QString errors = drainErrors();
        qCWarning(lcCrypto) << "an RSA private key could not be set up:" << errors;
        EVP_PKEY_free(key);
        return PKey();
    }
    return PKey(key);
}

// The key of a PKCS#8 PrivateKeyInfo holding an RSAPrivateKey.
PKey keyOfPkcs8(const unsigned char *der, std::size_t length)
{
    DerReader outer(der, length);
    const unsigned char *content = nullptr;
    std::size_t size = 0;
    if (!outer.next(kTagSequence, &content, &size) || !outer.atEnd())
        return PKey();
    DerReader fields(content, size);
    const unsigned char *digits = nullptr;
    std::size_t digitCount = 0;
    const unsigned char *algorithm = nullptr;
    std::size_t algorithmSize = 0;
    if (!fields.nextNumber(&digits, &digitCount) || digitCount != 0
        || !fields.next(kTagSequence, &algorithm, &algorithmSize))
        return PKey();
    DerReader algorithmFields(algorithm, algorithmSize);
    const unsigned char *oid = nullptr;
    std::size_t oidSize = 0;
    if (!algorithmFields.next(kTagOid, &oid, &oidSize) || oidSize != kRsaOid.size()
        || !std::equal(kRsaOid.begin(), kRsaOid.end(), oid))
        return PKey();
    const unsigned char *none = nullptr;
    std::size_t noneSize = 0;
    if (!algorithmFields.atEnd() && (!algorithmFields.next(kTagNull, &none, &noneSize) || noneSize != 0))
        return PKey();
    const unsigned char *inner = nullptr;
    std::size_t innerSize = 0;
    if (!algorithmFields.atEnd() || !fields.next(kTagOctetString, &inner, &innerSize))
        return PKey();
    // Attributes may follow; they are not read.
    return keyOfPkcs1(inner, innerSize);
}

// Appends a DER header (tag and length) at out, returning the bytes written;
// out may be null to count them.
std::size_t derHeader(unsigned char tag, std::size_t length, unsigned char *out)
{
    unsigned char header[5] = {tag};
    std::size_t size = 2;
    if (length < 0x80) {
        header[1] = static_cast<unsigned char>(length);
    } else {
        std::size_t bytes = 0;
        for (std::size_t rest = length; rest > 0; rest >>= 8)
            ++bytes;
        header[1] = static_cast<unsigned char>(0x80 | bytes);
        for (std::size_t i = 0; i < bytes; ++i)
            header[2 + i] = static_cast<unsigned char>(length >> (8 * (bytes - 1 - i)));
        size += bytes;
    }
    if (out)
        std::copy(header, header + size, out);
    return size;
}

// A number read from the key: its magnitude, big-endian, without leading zeros.
struct Number
{
    SecretBytes bigEndian;
    // The INTEGER's content: a zero byte first when the top bit is set.
    std::size_t contentLength() const
    {
        const std::size_t length = std::max<std::size_t>(bigEndian.size(), 1);
        return bigEndian.size() > 0 && (bigEndian.data()[0] & 0x80) ? length + 1 : length;
    }
};

bool readNumber(EVP_PKEY *key, const char *name, std::size_t room, Number *number)
{
    SecretBytes native(room);
    if (!native.isValid())
        return false;
    OSSL_PARAM params[]
        = {OSSL_PARAM_construct_BN(name, native.data(), native.size()), OSSL_PARAM_construct_end()};
    if (EVP_PKEY_get_params(key, params) != 1 || !OSSL_PARAM_modified(params)
        || params[0].return_size > native.size())
        return false;
    std::size_t length = params[0].return_size;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    while (length > 0 && native.data()[length - 1] == 0)
        --length;
    SecretBytes big(length);
    if (!big.isValid())
        return false;
    std::reverse_copy(native.data(), native.data() + length, big.data());
#else
    const unsigned char *start = native.data();
    while (length > 0 && *start == 0) {
        ++start;
        --length;
    }
    SecretBytes big(length);
    if (!big.isValid())
        return false;
    std::copy(start, start + length, big.data());
#endif
    number->bigEndian = std::move(big);
    return true;
}

} // namespace

PKey readRsaPrivateKey(const QByteArray &pem)
{
    const bool pkcs1 = pem.contains(kPkcs1Begin);
    const QByteArray &begin = pkcs1 ? kPkcs1Begin : kPkcs8Begin;
    const QByteArray &end = pkcs1 ? kPkcs1End : kPkcs8End;
    const int from = pem.indexOf(begin);
    const int to = from < 0 ? -1 : pem.indexOf(end, from + begin.size());
    if (from < 0 || to < 0)
        return PKey();
    const int bodyStart = from + begin.size();
    // Header lines ("Proc-Type: ...") mean an encrypted key: not ours.
    const int colon = pem.indexOf(':', bodyStart);
    if (colon >= 0 && colon < to)
        return PKey();
    const SecretBytes der
        = decodeBase64(pem.constData() + bodyStart, static_cast<std::size_t>(to - bodyStart));
    if (!der.isValid() || der.size() == 0)
        return PKey();
    return pkcs1 ? keyOfPkcs1(der.data(), der.size()) : keyOfPkcs8(der.data(), der.size());
}

QByteArray writeRsaPrivateKey(EVP_PKEY *key)
{
    const int keyBytes = key ? EVP_PKEY_get_size(key) : 0;
    if (keyBytes <= 0 || !EVP_PKEY_is_a(key, "RSA"))
        return QByteArray();
    Number numbers[kNumbers];
    std::size_t body = 3; // version 0
    for (int i = 0; i < kNumbers; ++i) {
        if (!readNumber(key, kParamNames[i], static_cast<std::size_t>(keyBytes), &numbers[i])) {
            const QString errors = drainErrors();
            qCWarning(lcCrypto) << "an RSA private key could not be read:" << errors;
            return QByteArray();
        }
        const std::size_t content = numbers[i].contentLength();
        body += derHeader(kTagInteger, content, nullptr) + content;
    }
    SecretBytes der(derHeader(kTagSequence, body, nullptr) + body);
    if (!der.isValid())
        return QByteArray();
    unsigned char *out = der.data();
    out += derHeader(kTagSequence, body, out);
    *out++ = kTagInteger;
    *out++ = 1;
    *out++ = 0;
    for (const Number &number : numbers) {
        const std::size_t content = number.contentLength();
        out += derHeader(kTagInteger, content, out);
        const std::size_t digits = number.bigEndian.size();
        for (std::size_t pad = content - digits; pad > 0; --pad)
            *out++ = 0;
        out = std::copy(number.bigEndian.data(), number.bigEndian.data() + digits, out);
    }

    // The PEM text, 64 characters a line.
    const std::size_t encoded = (der.size() + 2) / 3 * 4;
    const std::size_t lines = (encoded + kPemLine - 1) / kPemLine;
    QByteArray pem(kPkcs1Begin.size() + 1 + static_cast<int>(encoded + lines) + kPkcs1End.size() + 1,
                   Qt::Uninitialized);
    char *text = pem.data();
    text = std::copy(kPkcs1Begin.constBegin(), kPkcs1Begin.constEnd(), text);
    *text++ = '\n';
    std::size_t column = 0;
    const unsigned char *in = der.data();
    for (std::size_t left = der.size(); left > 0;) {
        const std::size_t take = std::min<std::size_t>(left, 3);
        quint32 group = 0;
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 | (i < take ? in[i] : 0u);
        for (std::size_t i = 0; i < 4; ++i) {
            *text++ = i <= take ? kBase64[(group >> (18 - 6 * i)) & 0x3f] : '=';
            if (++column == kPemLine) {
                *text++ = '\n';
                column = 0;
            }
        }
        group = 0;
        in += take;
        left -= take;
    }
    if (column != 0)
        *text++ = '\n';
    text = std::copy(kPkcs1End.constBegin(), kPkcs1End.constEnd(), text);
    *text++ = '\n';
    return pem;
}

} // namespace QuorvelCrypto
