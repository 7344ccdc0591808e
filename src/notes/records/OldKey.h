#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class ZKBaseChat;

namespace logic::note {

// The text that names a folder's server record. It is never key material:
// the folder's value is encrypted with the owner's newest group key.
class OldKey
{
public:
    // Random bytes of the given count.
    using ByteSource = std::function<QByteArray(int count)>;
    // Whether a key text is already used by another folder.
    using TakenTest = std::function<bool(const QString &text)>;

    static constexpr int kRandomBytes = 64;
    static constexpr int kMaxDraws = 100;

    OldKey() = default;
    OldKey(const QString &text)
        : m_text(text)
    {
    }
    OldKey &operator=(const QString &text)
    {
        m_text = text;
        return *this;
    }

    QString data() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    // A new random key text: 64 random bytes up to the first zero byte, read
    // as UTF-8 (invalid sequences become U+FFFD). A text that is empty or
    // taken is drawn again; false (and the text left empty) only when no
    // usable text came after kMaxDraws draws.
    bool generate(const TakenTest &taken = {}, const ByteSource &source = {});

    // The Base64 text of the name encrypted with the owner's newest group key
    // (legacy padding, no random part): the same name and key always give the
    // same text. An empty key when the owner has no usable key.
    static OldKey create(const QString &name, const ZKBaseChat *owner);
    static OldKey create(const QString &name);

    QString encrypt(const QString &text, const ZKBaseChat *owner) const;
    QString encrypt(const QString &text) const;
    QByteArray decrypt(const QString &text, const ZKBaseChat *owner) const;
    QByteArray decrypt(const QString &text) const;

    // The key text that a draw of these bytes gives.
    static QString textOf(const QByteArray &randomBytes);

private:
    QString m_text;
};

} // namespace logic::note
