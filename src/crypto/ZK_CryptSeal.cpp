// Sealing texts: the visible text, and after its zero byte the writer's
// signed block, encrypted under a key version the client may write under.

#include "ZK_Crypt.h"

#include "ContactList.h"
#include "Parameters.h"
#include "SignedBlock.h"
#include "ZK_Chat.h"
#include "crypto_logging.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

// Signs the visible text together with the sender, conversation, key version, key digest, a fresh
// nonce and the time, then packs those fields with the signature. Runs on sealTexts()'s worker. An
// empty result means that no signature could be made.
QByteArray ZK_Crypt::signedBlockOf(const QByteArray &visible, int sender, const QString &conversation,
                                   const WriteKey &key, const QByteArray &privateKey)
{
    SignedBlock::Fields fields;
    fields.sender = sender;
    fields.conversation = conversation;
    fields.keyVersion = key.version;
    fields.keyDigest = keyDigest(key.key);
    fields.nonce = genKey(SignedBlock::kNonceSize, true);
    fields.time = QDateTime::currentSecsSinceEpoch();
    const QByteArray signature = signPss(SignedBlock::signedBytes(visible, fields), privateKey);
    if (signature.isEmpty())
        return QByteArray();
    return SignedBlock::encode(fields, signature);
}

// Seals each piece under the given key, one base64 string per piece in the same order. Without
// vouching, done runs before this returns; otherwise the work goes to m_signPool and done is
// called later through the event loop. With no conversation, a key that is not valid or no done,
// nothing happens and done is never called.
void ZK_Crypt::sealTexts(const ZKBaseChat *conversation, bool groupChat, const QStringList &pieces,
                         const WriteKey &key, QObject *context,
                         std::function<void(const QStringList &sealed)> done)
{
    if (!conversation || !key.isValid() || !done)
        return;
    const int ownId = contacts()->myId();
    const QString where = groupChat ? SignedBlock::chatConversation(conversation->id())
                                    : SignedBlock::dialogConversation(ownId, conversation->id());
    const bool sign = m_vouching;
    if (!sign) {
        // Nothing to sign: sealed at once, as a client without signed texts does.
        QStringList sealed;
        sealed.reserve(pieces.size());
        for (const QString &piece : pieces) {
            QByteArray bytes = piece.toUtf8();
            const int zero = bytes.indexOf('\0');
            if (zero >= 0)
                bytes.truncate(zero);
            sealed.append(QString::fromLatin1(encrypt(bytes, key.key, AES256, PaddingPKCS7).toBase64()));
        }
        done(sealed);
        return;
    }
    // All that the worker needs from the conversation and the parameters is read here, on the
    // caller's thread, and captured by value.
    const QByteArray privateKey = m_parameters->getPrivateKey();
    const QPointer<QObject> guard(context);
    // A null guard alone could mean that no context was given or that it has since gone; this flag
    // tells the two apart.
    const bool guarded = context != nullptr;
    // The destructor waits for the worker: this stays valid while it runs.
    m_signPool->start(
        [this, pieces, key, where, ownId, privateKey, guard, guarded, done = std::move(done)]() mutable {
            QStringList sealed;
            sealed.reserve(pieces.size());
            for (const QString &piece : pieces) {
                QByteArray bytes = piece.toUtf8();
                // The first zero byte marks where the block starts, so one typed into the text
                // must not survive: "hi\0x" is cut at 2 to "hi", and then the zero byte and the
                // block follow.
                const int zero = bytes.indexOf('\0');
                if (zero >= 0)
                    bytes.truncate(zero);
                const QByteArray block = signedBlockOf(bytes, ownId, where, key, privateKey);
                if (block.isEmpty()) {
                    qCWarning(lcCrypto) << "a text goes without its signed block: it could not be made";
                } else {
                    bytes.append('\0');
                    bytes.append(block);
                }
                sealed.append(QString::fromLatin1(encrypt(bytes, key.key, AES256, PaddingPKCS7).toBase64()));
            }
            // Queued to this object's thread, so done does not run on the worker. The guard is
            // tested there, just before the call, since the context may go while the pieces are
            // being sealed.
            QMetaObject::invokeMethod(
                this,
                [sealed = std::move(sealed), guard, guarded, done = std::move(done)] {
                    if (guarded && !guard)
                        return;
                    done(sealed);
                },
                Qt::QueuedConnection);
        });
}
