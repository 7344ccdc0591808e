#include "TextAuthenticity.h"

#include "ContactList.h"
#include "SignedBlock.h"
#include "ZKBaseChat.h"
#include "ZK_Crypt.h"
#include "crypto_logging.h"

TextAuthenticity::TextAuthenticity(ZK_Crypt &crypt)
    : m_crypt(crypt)
{
}

void TextAuthenticity::clear()
{
    m_nonces.clear();
    m_signedSince.clear();
}

bool TextAuthenticity::nonceIsNew(const QString &conversation, const QByteArray &nonce, int messageId)
{
    Nonces &seen = m_nonces[conversation];
    const auto found = seen.messageOf.constFind(nonce);
    if (found != seen.messageOf.cend())
        return *found == messageId; // the same message read again
    seen.messageOf.insert(nonce, messageId);
    seen.order.append(nonce);
    if (seen.order.size() > kMaxNonces)
        seen.messageOf.remove(seen.order.takeFirst());
    return true;
}

TextVerifier::Verdict TextAuthenticity::verify(const Text &text)
{
    if (!m_crypt.vouching() || !text.conversation)
        return Verdict::Plain;
    ContactList *store = m_crypt.contactList();
    QByteArray visible;
    QByteArray afterZero;
    SignedBlock::split(text.clear, &visible, &afterZero);
    const SignedBlock::Read read = SignedBlock::decode(afterZero);

    if (read.kind == SignedBlock::Read::Kind::None) {
        // A writer whose client signed before does not stop signing.
        const auto since = m_signedSince.constFind(text.from);
        if (since != m_signedSince.cend() && text.receivedSecs >= *since) {
            qCWarning(lcCrypto) << "message" << text.messageId << "of" << text.from
                                << "comes unsigned after signed ones: not authentic";
            return Verdict::NotAuthentic;
        }
        return Verdict::Plain;
    }
    const auto refuse = [&](const char *why) {
        qCWarning(lcCrypto) << "message" << text.messageId << "of" << text.from << "not authentic:" << why;
        return Verdict::NotAuthentic;
    };
    if (read.kind == SignedBlock::Read::Kind::Broken)
        return refuse("its block does not read");

    const SignedBlock::Fields &fields = read.fields;
    const int ownId = store->myId();
    const QString conversation = text.groupChat
        ? SignedBlock::chatConversation(text.conversation->id())
        : SignedBlock::dialogConversation(ownId, text.conversation->id());
    if (fields.sender != text.from)
        return refuse("it names another writer");
    if (fields.conversation != conversation)
        return refuse("it names another conversation");
    if (fields.keyVersion != text.keyVersion || fields.keyDigest != ZK_Crypt::keyDigest(text.key))
        return refuse("it names another key");
    const QByteArray signerKey
        = store->isMyId(text.from) ? m_crypt.ownPublicKey() : m_crypt.contactKeys()->rememberedKey(text.from);
    if (signerKey.isEmpty()) {
        // A writer whose key this client has never been given (a first
        // sign-in after the list came): nothing to check against, and no
        // signature of theirs was ever seen. The text reads as an older
        // client's does and vouches for nothing.
        qCInfo(lcCrypto) << "message" << text.messageId << "of" << text.from
                         << "is signed, but no key of the writer is remembered yet";
        return Verdict::Plain;
    }
    if (!ZK_Crypt::verifyPss(SignedBlock::signedBytes(visible, fields), read.signature, signerKey))
        return refuse("its signature fails");
    if (!nonceIsNew(conversation, fields.nonce, text.messageId))
        return refuse("it repeats a text seen before");

    const auto since = m_signedSince.constFind(text.from);
    if (since == m_signedSince.cend() || text.receivedSecs < *since)
        m_signedSince.insert(text.from, text.receivedSecs);
    // A member's signed text vouches for the key it was written under.
    text.conversation->vouchForKey(fields.keyDigest);
    return Verdict::Authentic;
}
