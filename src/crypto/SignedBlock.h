#pragma once

#include <QByteArray>
#include <QString>

// The block a Quorvel client carries after the zero byte of a text: who
// wrote it, where, under which key version (and the digest of that key), a
// random nonce, the time, and the writer's RSA-PSS signature over all of it
// and the visible text. Other clients read a text up to its zero byte and
// never see it. Pure functions, any thread. See docs/SIGNED_TEXTS.md.
namespace SignedBlock {

constexpr int kVersion = 1;
// No block is written or read above this size.
constexpr int kMaxSize = 1024;
constexpr int kNonceSize = 16;

struct Fields
{
    int sender = 0;
    QString conversation;
    int keyVersion = -1;
    QByteArray keyDigest; // SHA-256 of the key's 32 bytes
    QByteArray nonce;
    qint64 time = 0; // seconds since the epoch, at the writer
};

// The conversation as a block names it.
[[nodiscard]] QString dialogConversation(int userA, int userB);
[[nodiscard]] QString chatConversation(int chatId);

// What the signature covers: a tag, the visible text (length first) and
// the fields in a fixed order.
[[nodiscard]] QByteArray signedBytes(const QByteArray &visible, const Fields &fields);

// The block; empty when it would be larger than kMaxSize.
[[nodiscard]] QByteArray encode(const Fields &fields, const QByteArray &signature);

struct Read
{
    enum class Kind {
        None, // nothing after the zero byte, or a block of a version not known here
        Broken, // something after the zero byte that is no readable block
        Block,
    };
    Kind kind = Kind::None;
    Fields fields;
    QByteArray signature;
};

// Reads what came after the zero byte.
[[nodiscard]] Read decode(const QByteArray &afterZero);

// The clear bytes of a text split at the first zero byte: the visible part
// and what follows the zero (empty without one).
void split(const QByteArray &clear, QByteArray *visible, QByteArray *afterZero);

} // namespace SignedBlock
