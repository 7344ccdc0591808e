/*
 * Writes JSON and Base64 straight into a byte array and reads Base64 back. appendObject() uses
 * appendString() for its values; keyValueEntry() joins appendString() and appendBase64() and
 * parses the result into a QJsonObject. Both of these writers first grow the array to a sufficient
 * size and only then take a raw pointer into it, since resizing may move the data. The Base64
 * writer and reader share one alphabet.
 */
#include "OldRecordText.h"

#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <string_view>

namespace logic::note::oldrecord {

namespace {

// Every UTF-16 unit takes at most six bytes (a \uXXXX escape).
constexpr int kMaxBytesPerUnit = 6;

char hexDigit(unsigned value)
{
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

char *writeUnicodeEscape(char *cursor, char16_t unit)
{
    *cursor++ = '\\';
    *cursor++ = 'u';
    *cursor++ = hexDigit((unit >> 12) & 0xf);
    *cursor++ = hexDigit((unit >> 8) & 0xf);
    *cursor++ = hexDigit((unit >> 4) & 0xf);
    *cursor++ = hexDigit(unit & 0xf);
    return cursor;
}

// Takes units below 0x80 only, as the cast keeps one byte. Plain characters are tested first, so
// the switch sees just the quote, the backslash and control characters; 0x7f counts as plain.
char *writeAscii(char *cursor, char16_t unit)
{
    if (unit >= 0x20 && unit != '"' && unit != '\\') {
        *cursor++ = static_cast<char>(unit);
        return cursor;
    }
    switch (unit) {
    case '"':
        *cursor++ = '\\';
        *cursor++ = '"';
        return cursor;
    case '\\':
        *cursor++ = '\\';
        *cursor++ = '\\';
        return cursor;
    case '\b':
        *cursor++ = '\\';
        *cursor++ = 'b';
        return cursor;
    case '\f':
        *cursor++ = '\\';
        *cursor++ = 'f';
        return cursor;
    case '\n':
        *cursor++ = '\\';
        *cursor++ = 'n';
        return cursor;
    case '\r':
        *cursor++ = '\\';
        *cursor++ = 'r';
        return cursor;
    case '\t':
        *cursor++ = '\\';
        *cursor++ = 't';
        return cursor;
    default:
        return writeUnicodeEscape(cursor, unit);
    }
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

void appendString(QByteArray &out, QStringView text)
{
    const int start = out.size();
    // Room for the worst case, two quotes and six bytes a unit, so the loop needs no bounds check.
    // The text ab reserves 14 bytes and uses 4; the resize at the end drops the other 10.
    out.resize(start + 2 + kMaxBytesPerUnit * int(text.size()));
    char *const begin = out.data() + start;
    char *cursor = begin;
    *cursor++ = '"';
    const char16_t *source = text.utf16();
    const char16_t *const end = source + text.size();
    while (source != end) {
        const char16_t unit = *source++;
        // The unit's value picks one, two or three bytes of UTF-8: U+00E9 gives 0xc0 | 3 and 0x80
        // | 0x29, that is C3 A9.
        if (unit < 0x80) {
            cursor = writeAscii(cursor, unit);
        } else if (unit < 0x800) {
            *cursor++ = static_cast<char>(0xc0 | (unit >> 6));
            *cursor++ = static_cast<char>(0x80 | (unit & 0x3f));
        } else if (!QChar::isSurrogate(unit)) {
            *cursor++ = static_cast<char>(0xe0 | (unit >> 12));
            *cursor++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3f));
            *cursor++ = static_cast<char>(0x80 | (unit & 0x3f));
        } else if (QChar::isHighSurrogate(unit) && source != end && QChar::isLowSurrogate(*source)) {
            const char32_t code = QChar::surrogateToUcs4(unit, *source++);
            *cursor++ = static_cast<char>(0xf0 | (code >> 18));
            *cursor++ = static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            *cursor++ = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            *cursor++ = static_cast<char>(0x80 | (code & 0x3f));
        } else {
            // A surrogate without its partner is no UTF-8: it goes as an escape.
            cursor = writeUnicodeEscape(cursor, unit);
        }
    }
    *cursor++ = '"';
    out.resize(start + int(cursor - begin));
}

QJsonObject objectOf(const OldFields &fields)
{
    QJsonObject object;
    // insert() replaces, so of two fields with the same key the later one stays.
    for (const OldField &field : fields)
        object.insert(field.key, field.value);
    return object;
}

void appendObject(QByteArray &out, OldFields &fields)
{
    std::sort(fields.begin(), fields.end(), [](const OldField &a, const OldField &b) {
        return std::string_view(a.key.data(), size_t(a.key.size()))
            < std::string_view(b.key.data(), size_t(b.key.size()));
    });
    out.append('{');
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append('"');
        // The key goes out as it stands, so it must hold nothing that JSON escapes.
        out.append(fields.at(i).key.data(), fields.at(i).key.size());
        out.append("\":", 2);
        appendString(out, fields.at(i).value);
    }
    out.append('}');
}

void appendBase64(QByteArray &out, const QByteArray &bytes)
{
    const int start = out.size();
    const int length = bytes.size();
    out.resize(start + (length + 2) / 3 * 4);
    char *cursor = out.data() + start;
    const auto *source = reinterpret_cast<const unsigned char *>(bytes.constData());
    int i = 0;
    for (; i + 2 < length; i += 3) {
        const unsigned group = (source[i] << 16) | (source[i + 1] << 8) | source[i + 2];
        *cursor++ = kBase64Alphabet[group >> 18];
        *cursor++ = kBase64Alphabet[(group >> 12) & 0x3f];
        *cursor++ = kBase64Alphabet[(group >> 6) & 0x3f];
        *cursor++ = kBase64Alphabet[group & 0x3f];
    }
    // One or two bytes are left over, and the missing ones count as zero bits. The single byte
    // 0x4D makes the group 0x4D0000, whose first two sextets are 19 and 16, so the text is TQ==.
    if (i < length) {
        const bool two = i + 1 < length;
        const unsigned group = (source[i] << 16) | (two ? source[i + 1] << 8 : 0);
        *cursor++ = kBase64Alphabet[group >> 18];
        *cursor++ = kBase64Alphabet[(group >> 12) & 0x3f];
        *cursor++ = two ? kBase64Alphabet[(group >> 6) & 0x3f] : '=';
        *cursor++ = '=';
    }
}

QByteArray readBase64(QStringView text)
{
    // 0-63 for the letters of the alphabet, 64 for everything else.
    static const auto values = [] {
        std::array<unsigned char, 128> table {};
        table.fill(64);
        for (unsigned char i = 0; i < 64; ++i)
            table[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
        return table;
    }();
    // Four characters carry at most three bytes, so this is an upper bound; padding and skipped
    // characters leave it too long, and the last resize cuts it.
    QByteArray bytes(int(text.size() * 3 / 4), Qt::Uninitialized);
    char *cursor = bytes.data();
    unsigned buffer = 0;
    int bits = 0;
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        const unsigned value = unit < 128 ? values[unit] : 64;
        if (value == 64)
            continue;
        // Six bits come in per character and eight go out once they are there. For TQ== the values
        // 19 and 16 make 1232 in 12 bits; 1232 >> 4 is 0x4D, and the 4 bits left over are never
        // written.
        buffer = (buffer << 6) | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *cursor++ = static_cast<char>(buffer >> bits);
            buffer &= (1u << bits) - 1;
        }
    }
    bytes.resize(int(cursor - bytes.data()));
    return bytes;
}

QJsonObject keyValueEntry(const QString &key, const QByteArray &blob)
{
    QByteArray text;
    // The fixed parts and the key's quotes take 21 bytes, so 32 plus the longest possible key and
    // the Base64 length spare the buffer a second allocation.
    text.reserve(32 + kMaxBytesPerUnit * key.size() + (blob.size() + 2) / 3 * 4);
    text.append("{\"key\":");
    appendString(text, key);
    text.append(",\"value\":\"");
    appendBase64(text, blob);
    text.append("\"}");
    QJsonObject entry = QJsonDocument::fromJson(text).object();
    // A key the parser does not give back as it was (a lone surrogate, say)
    // takes the slow way.
    if (entry.value(QLatin1String("key")).toString() != key)
        entry = QJsonObject {{"key", key}, {"value", QString::fromLatin1(blob.toBase64())}};
    return entry;
}

} // namespace logic::note::oldrecord
