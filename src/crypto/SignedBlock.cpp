/*
 * Builds the bytes a signature covers, and writes and reads the JSON block that carries the fields
 * and the signature behind a text's zero byte. A writer passes signedBytes() to its signing step
 * and the result to encode(); a reader calls split(), then decode(), then rebuilds signedBytes()
 * from the fields it read. Nothing here checks a signature.
 */
#include "SignedBlock.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <climits>

namespace SignedBlock {

namespace {

// The tag and its zero byte.
const QByteArray kTag("quorvel-signed-text", 20);

// The length in front fixes where each part ends: "ab" and "c" become 2:ab1:c, while "a" and "bc"
// become 1:a2:bc, so two different splits never sign the same bytes.
void appendPart(QByteArray &out, const QByteArray &part)
{
    out.append(QByteArray::number(part.size()));
    out.append(':');
    out.append(part);
}

} // namespace

// The smaller id goes first, so both people get the same name: 12 and 7 give d7-12 on either side.
QString dialogConversation(int userA, int userB)
{
    return QStringLiteral("d%1-%2").arg(std::min(userA, userB)).arg(std::max(userA, userB));
}

QString chatConversation(int chatId)
{
    return QStringLiteral("c%1").arg(chatId);
}

// Writer and reader must build exactly the same bytes, so a change to the order, the number format
// or the tag makes existing signatures fail.
QByteArray signedBytes(const QByteArray &visible, const Fields &fields)
{
    QByteArray out = kTag;
    out.append(QByteArray::number(kVersion));
    appendPart(out, visible);
    appendPart(out, QByteArray::number(fields.sender));
    appendPart(out, fields.conversation.toUtf8());
    appendPart(out, QByteArray::number(fields.keyVersion));
    appendPart(out, fields.keyDigest);
    appendPart(out, fields.nonce);
    appendPart(out, QByteArray::number(fields.time));
    return out;
}

QByteArray encode(const Fields &fields, const QByteArray &signature)
{
    const QJsonObject block {{"v", kVersion},
                             {"s", fields.sender},
                             {"c", fields.conversation},
                             {"k", fields.keyVersion},
                             {"h", QString::fromLatin1(fields.keyDigest.toBase64())},
                             {"n", QString::fromLatin1(fields.nonce.toBase64())},
                             {"t", double(fields.time)},
                             {"g", QString::fromLatin1(signature.toBase64())}};
    // The limit applies to the finished JSON, Base64 included, and matches the one decode()
    // enforces.
    const QByteArray bytes = QJsonDocument(block).toJson(QJsonDocument::Compact);
    return bytes.size() > kMaxSize ? QByteArray() : bytes;
}

Read decode(const QByteArray &afterZero)
{
    Read read;
    if (afterZero.isEmpty())
        return read;
    // Set before the checks, so every early return below reports a broken block unless it says
    // otherwise.
    read.kind = Read::Kind::Broken;
    if (afterZero.size() > kMaxSize)
        return read;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(afterZero, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return read;
    const QJsonObject block = document.object();
    const QJsonValue version = block.value(QLatin1String("v"));
    if (!version.isDouble())
        return read;
    // Decided before the other fields are looked at, since another version may lay them out
    // differently.
    if (version.toDouble() != kVersion) {
        read.kind = Read::Kind::None;
        return read;
    }
    // JSON numbers arrive as doubles. Converting to an integer and back shows a fraction: 12.5
    // becomes 12 and is refused.
    const auto whole = [](const QJsonValue &value, qint64 *out) {
        if (!value.isDouble())
            return false;
        const double number = value.toDouble();
        if (number != double(qint64(number)))
            return false;
        *out = qint64(number);
        return true;
    };
    qint64 sender = 0;
    qint64 keyVersion = 0;
    qint64 time = 0;
    const QJsonValue conversation = block.value(QLatin1String("c"));
    // The upper limits keep the casts to int below from cutting a value off. Key version 0 is
    // accepted, but the default of -1 is not.
    if (!whole(block.value(QLatin1String("s")), &sender)
        || !whole(block.value(QLatin1String("k")), &keyVersion)
        || !whole(block.value(QLatin1String("t")), &time) || !conversation.isString() || sender <= 0
        || sender > INT_MAX || keyVersion < 0 || keyVersion > INT_MAX)
        return read;
    read.fields.sender = int(sender);
    read.fields.keyVersion = int(keyVersion);
    read.fields.time = time;
    read.fields.conversation = conversation.toString();
    // A missing or non-string value turns into an empty array here and fails the size check that
    // follows.
    read.fields.keyDigest = QByteArray::fromBase64(block.value(QLatin1String("h")).toString().toLatin1());
    read.fields.nonce = QByteArray::fromBase64(block.value(QLatin1String("n")).toString().toLatin1());
    read.signature = QByteArray::fromBase64(block.value(QLatin1String("g")).toString().toLatin1());
    if (read.fields.keyDigest.size() != 32 || read.fields.nonce.size() != kNonceSize
        || read.signature.isEmpty())
        return read;
    read.kind = Read::Kind::Block;
    return read;
}

void split(const QByteArray &clear, QByteArray *visible, QByteArray *afterZero)
{
    // Only the first zero byte counts; later ones stay in afterZero. A text without one, or ending
    // in it, leaves afterZero empty, which decode() reports as None.
    const int zero = clear.indexOf('\0');
    *visible = zero < 0 ? clear : clear.left(zero);
    *afterZero = zero < 0 ? QByteArray() : clear.mid(zero + 1);
}

} // namespace SignedBlock
