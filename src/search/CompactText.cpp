/*
 * Converts text to bytes and back, with one byte for each character that byteOf() knows and
 * escaped runs of UTF-8 for the rest. encode() and appendEncoded() share one loop; decode() tells
 * from each leading byte which range it belongs to and gives up at the first byte or length that
 * does not fit. The ranges are the format itself, so changing them changes the meaning of bytes
 * already written.
 */
#include "CompactText.h"

#include <array>

namespace CompactText {

namespace {

constexpr unsigned char kSmallLetters = 0x80; // а…я
constexpr unsigned char kCapitalLetters = 0xA0; // А…Я
constexpr unsigned char kSigns = 0xC0; // kSigns[] below
constexpr unsigned char kRun = 0xFF; // a length, then that many bytes of UTF-8

// The position gives the byte: the 12 entries take 0xC0 to 0xCB, and reordering them would alter
// what stored bytes decode to.
constexpr std::array<char16_t, 12> kSigns16 {0x0451, 0x0401, 0x00AB, 0x00BB, 0x2014, 0x2013,
                                             0x2026, 0x2116, 0x2019, 0x201C, 0x201D, 0x00A0};

// The single byte of a character, or 0 when it has none.
unsigned char byteOf(char16_t c)
{
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    if (c >= 0x0430 && c <= 0x044F)
        return static_cast<unsigned char>(kSmallLetters + (c - 0x0430));
    if (c >= 0x0410 && c <= 0x042F)
        return static_cast<unsigned char>(kCapitalLetters + (c - 0x0410));
    for (size_t i = 0; i < kSigns16.size(); ++i) {
        if (kSigns16[i] == c)
            return static_cast<unsigned char>(kSigns + i);
    }
    return 0;
}

// Seven bits a byte, the lowest first, with the top bit set while more follow: 300 becomes AC 02,
// and 0 still takes one byte.
void appendNumber(QByteArray &bytes, quint32 value)
{
    do {
        const auto low = static_cast<char>(value & 0x7f);
        value >>= 7;
        bytes.append(value ? char(low | 0x80) : low);
    } while (value);
}

} // namespace

QByteArray encode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() + 8);
    appendEncoded(text, bytes);
    return bytes;
}

void appendEncoded(const QString &text, QByteArray &bytes)
{
    int i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        const unsigned char single = byteOf(c);
        // NUL has a byte of its own too (0); it is told apart by position.
        if (single != 0 || c == 0) {
            bytes.append(static_cast<char>(single));
            ++i;
            continue;
        }
        // The run goes on over characters without a byte of their own, so both halves of a
        // surrogate pair reach toUtf8() together. A single é gives FF 02 C3 A9.
        int end = i + 1;
        while (end < text.size() && byteOf(text.at(end).unicode()) == 0 && text.at(end).unicode() != 0)
            ++end;
        const QByteArray run = QStringView(text).mid(i, end - i).toUtf8();
        bytes.append(static_cast<char>(kRun));
        appendNumber(bytes, quint32(run.size()));
        bytes.append(run);
        i = end;
    }
}

std::optional<QString> decode(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    int i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes.at(i++));
        if (b < 0x80) {
            text.append(QChar(b));
        } else if (b < kCapitalLetters) {
            text.append(QChar(char16_t(0x0430 + (b - kSmallLetters))));
        } else if (b < kSigns) {
            text.append(QChar(char16_t(0x0410 + (b - kCapitalLetters))));
        } else if (b < kSigns + kSigns16.size()) {
            text.append(QChar(kSigns16[b - kSigns]));
        } else if (b == kRun) {
            quint32 length = 0;
            int shift = 0;
            for (;;) {
                // Shifts 0 to 28 allow five length bytes, enough for 32 bits; a sixth is refused.
                if (i >= bytes.size() || shift > 28)
                    return std::nullopt;
                const auto part = static_cast<unsigned char>(bytes.at(i++));
                length |= quint32(part & 0x7f) << shift;
                shift += 7;
                if (!(part & 0x80))
                    break;
            }
            // encode() writes no empty run. Comparing the length with the bytes left keeps the
            // cast to int and the read below in range.
            if (length == 0 || length > quint32(bytes.size() - i))
                return std::nullopt;
            text.append(QString::fromUtf8(bytes.constData() + i, int(length)));
            i += int(length);
        } else {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace CompactText
