/*
 * Decides whether a received text is authentic, not authentic or plain, from the signed block
 * behind its zero byte. verify() compares the block with what this client knows of the message,
 * checks the signature and then the nonce, so that a signed text cannot be repeated under another
 * message id. Nonces are held per conversation and written through ContactKeys, from where
 * restoreKept() takes them back once per store path. Texts whose writer's key is not remembered
 * wait in m_waiting until the key request is answered and are then verified again.
 */
#include "TextAuthenticity.h"

#include "ContactKeys.h"
#include "ContactList.h"
#include "OsslHandles.h"
#include "SignedBlock.h"
#include "ZKBaseChat.h"
#include "ZK_Crypt.h"
#include "crypto_logging.h"

#include <QTimer>

#include <algorithm>

TextAuthenticity::TextAuthenticity(ZK_Crypt &crypt)
    : m_crypt(crypt)
{
}

// Writes at once what keepSoon() put off; the timer still pending then finds the flag down and
// does nothing.
void TextAuthenticity::flush()
{
    if (m_keepQueued)
        keep();
}

void TextAuthenticity::clear()
{
    // Must come first: keep() builds its lines from m_seenOrder and m_nonces and compares
    // m_restoredFrom, all of which are emptied next.
    flush();
    m_seenOrder.clear();
    m_restoredFrom.clear();
    m_nonces.clear();
    m_signedSince.clear();
    m_keyAsked.clear();
    m_keyAnswered.clear();
    dropWaiting();
}

void TextAuthenticity::dropWaiting()
{
    // The waiting copies hold clear text, so they are wiped before the list lets go of them.
    for (auto &texts : m_waiting)
        for (Waiting &waiting : texts)
            QuorvelCrypto::cleanse(waiting.text.clear);
    m_waiting.clear();
    m_waitingCount = 0;
}

void TextAuthenticity::awaitKey(const Text &text)
{
    // Asked once a session: a key that never comes leaves the text read as
    // an older client's.
    if (m_keyAnswered.contains(text.from))
        return;
    QVector<Waiting> &texts = m_waiting[text.from];
    // A message verified again while it waits is not queued twice.
    const bool known = std::any_of(texts.cbegin(), texts.cend(), [&](const Waiting &waiting) {
        return waiting.conversation == text.conversation && waiting.text.messageId == text.messageId;
    });
    // A text beyond the limit is not checked later, but the key is still asked for below.
    if (!known && m_waitingCount < kMaxWaiting) {
        texts.append({text.conversation, text});
        ++m_waitingCount;
    }
    if (m_keyAsked.contains(text.from))
        return;
    m_keyAsked.insert(text.from);
    qCInfo(lcCrypto) << "asking for the key of" << text.from << "to check their signed texts";
    const int writer = text.from;
    m_crypt.getPublicKeys(
        {writer}, [this, writer] { keyAnswered(writer); }, &m_crypt);
}

void TextAuthenticity::keyAnswered(int writer)
{
    // Marked before the texts are verified again: if the key is still missing, awaitKey() then
    // returns at once instead of queueing them anew.
    m_keyAnswered.insert(writer);
    QVector<Waiting> texts = m_waiting.take(writer);
    m_waitingCount -= texts.size();
    for (Waiting &waiting : texts) {
        // A conversation that is gone by now is skipped. Only a refusal is announced, as the text
        // has been read as plain until here.
        if (waiting.conversation) {
            waiting.text.conversation = waiting.conversation.data();
            if (verify(waiting.text) == Verdict::NotAuthentic)
                emit m_crypt.textFoundNotAuthentic(waiting.conversation.data(), waiting.text.messageId);
        }
        QuorvelCrypto::cleanse(waiting.text.clear);
    }
}

// True when the nonce is unseen or belongs to this same message. A nonce first met with message 10
// passes again for 10 and fails for 11. An unseen one is recorded, so call this only once the
// signature holds.
bool TextAuthenticity::nonceIsNew(const QString &conversation, const QByteArray &nonce, int messageId)
{
    Nonces &seen = m_nonces[conversation];
    const auto found = seen.messageOf.constFind(nonce);
    if (found != seen.messageOf.cend())
        return *found == messageId; // the same message read again
    seen.messageOf.insert(nonce, messageId);
    seen.order.append(nonce);
    // The oldest nonce of this conversation is forgotten. Its entry may stay in m_seenOrder, where
    // keep() passes over it.
    if (seen.order.size() > kMaxNonces)
        seen.messageOf.remove(seen.order.takeFirst());
    m_seenOrder.append({conversation, nonce});
    // This limit spans all conversations and bounds only what is written; m_nonces still knows the
    // nonce for this session.
    if (m_seenOrder.size() > kMaxKeptNonces)
        m_seenOrder.removeFirst();
    keepSoon();
    return true;
}

// What is kept: a line per nonce, oldest first:
//   <conversation>\t<nonce, Base64>\t<message id>
void TextAuthenticity::keepSoon()
{
    if (m_keepQueued)
        return;
    m_keepQueued = true;
    // Runs on the next pass of the event loop, so a batch of texts verified in one go costs one
    // write.
    QTimer::singleShot(0, &m_crypt, [this] {
        if (m_keepQueued)
            keep();
    });
}

void TextAuthenticity::keep()
{
    m_keepQueued = false;
    ContactKeys *keys = m_crypt.contactKeys();
    // Writing before restoreKept() has read this store would replace its nonces with this
    // session's alone.
    if (keys->path().isEmpty() || keys->path() != m_restoredFrom)
        return; // no store, or one whose nonces were not taken yet
    QByteArray body;
    body.reserve(m_seenOrder.size() * 48);
    for (const auto &seen : qAsConst(m_seenOrder)) {
        const auto nonces = m_nonces.constFind(seen.first);
        if (nonces == m_nonces.cend())
            continue;
        const auto id = nonces->messageOf.constFind(seen.second);
        if (id == nonces->messageOf.cend())
            continue;
        body += seen.first.toLatin1() + '\t' + seen.second.toBase64() + '\t' + QByteArray::number(*id) + '\n';
    }
    keys->setSeenTexts(body);
}

// Does its work once per store path, so verify() can call it for every text; a changed path is
// read anew.
void TextAuthenticity::restoreKept()
{
    ContactKeys *keys = m_crypt.contactKeys();
    if (keys->path().isEmpty() || keys->path() == m_restoredFrom)
        return;
    m_restoredFrom = keys->path();
    const QList<QByteArray> lines = keys->seenTexts().split('\n');
    // Older than what this session saw: they go before it, in their order.
    QList<QPair<QString, QByteArray>> restored;
    QHash<QString, QList<QByteArray>> restoredOf;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        // This also drops the empty piece after the last newline.
        if (fields.size() != 3)
            continue;
        const QString conversation = QString::fromLatin1(fields.at(0));
        const QByteArray nonce = QByteArray::fromBase64(fields.at(1));
        bool ok = false;
        const int messageId = fields.at(2).toInt(&ok);
        if (!ok || messageId <= 0 || nonce.size() != SignedBlock::kNonceSize || conversation.isEmpty()
            || conversation.size() > 32)
            continue;
        Nonces &seen = m_nonces[conversation];
        if (seen.messageOf.contains(nonce))
            continue; // seen in this session already, or twice in the file
        seen.messageOf.insert(nonce, messageId);
        restoredOf[conversation].append(nonce);
        restored.append({conversation, nonce});
    }
    // Restored nonces go in front as the older ones, so trimming from the front drops them before
    // those of this session.
    for (auto it = restoredOf.begin(); it != restoredOf.end(); ++it) {
        Nonces &seen = m_nonces[it.key()];
        seen.order = it.value() + seen.order;
        while (seen.order.size() > kMaxNonces)
            seen.messageOf.remove(seen.order.takeFirst());
    }
    m_seenOrder = restored + m_seenOrder;
    while (m_seenOrder.size() > kMaxKeptNonces)
        m_seenOrder.removeFirst();
    if (!restored.isEmpty())
        qCInfo(lcCrypto) << restored.size() << "nonces of texts seen in earlier sessions taken";
}

// The block's claims are compared first, then the signature is checked, and the nonce comes last.
// Plain means there was nothing to judge by; NotAuthentic is returned only for a text that
// contradicts something known.
TextVerifier::Verdict TextAuthenticity::verify(const Text &text)
{
    if (!m_crypt.vouching() || !text.conversation)
        return Verdict::Plain;
    // Needed before the nonce check, or a repeat of a text from an earlier session would pass as
    // new.
    restoreKept();
    ContactList *store = m_crypt.contactList();
    QByteArray visible;
    QByteArray afterZero;
    SignedBlock::split(text.clear, &visible, &afterZero);
    const SignedBlock::Read read = SignedBlock::decode(afterZero);

    if (read.kind == SignedBlock::Read::Kind::None) {
        // A writer whose client signed before does not stop signing.
        const auto since = m_signedSince.constFind(text.from);
        // With signed texts known since 1000, an unsigned one received at 1200 is refused and one
        // received at 900 stays plain. A block of an unknown version counts as unsigned here.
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
    // The name is built from this client's own view of the conversation, so a block copied from
    // another one does not match.
    const QString conversation = text.groupChat
        ? SignedBlock::chatConversation(text.conversation->id())
        : SignedBlock::dialogConversation(ownId, text.conversation->id());
    if (fields.sender != text.from)
        return refuse("it names another writer");
    if (fields.conversation != conversation)
        return refuse("it names another conversation");
    // Ties the block to the key the text came under, by version and by digest.
    if (fields.keyVersion != text.keyVersion || fields.keyDigest != ZK_Crypt::keyDigest(text.key))
        return refuse("it names another key");
    const QByteArray signerKey
        = store->isMyId(text.from) ? m_crypt.ownPublicKey() : m_crypt.contactKeys()->rememberedKey(text.from);
    if (signerKey.isEmpty()) {
        // A writer whose key this client has never been given (a first
        // sign-in after the list came): nothing to check against yet, and no
        // signature of theirs was ever seen. Until the key comes the text
        // reads as an older client's does and vouches for nothing.
        qCInfo(lcCrypto) << "message" << text.messageId << "of" << text.from
                         << "is signed, but no key of the writer is remembered yet";
        // Only other people's keys are asked for; a text of one's own simply stays plain.
        if (!store->isMyId(text.from))
            awaitKey(text);
        return Verdict::Plain;
    }
    if (!ZK_Crypt::verifyPss(SignedBlock::signedBytes(visible, fields), read.signature, signerKey))
        return refuse("its signature fails");
    // Only a block with a valid signature reaches this, so others can neither use up a nonce nor
    // push older ones out.
    if (!nonceIsNew(conversation, fields.nonce, text.messageId))
        return refuse("it repeats a text seen before");

    // Keeps the earliest time, since texts may be read out of order: after one received at 1000, a
    // signed one received at 800 moves the start back to 800.
    const auto since = m_signedSince.constFind(text.from);
    if (since == m_signedSince.cend() || text.receivedSecs < *since)
        m_signedSince.insert(text.from, text.receivedSecs);
    // A member's signed text vouches for the key it was written under.
    text.conversation->vouchForKey(fields.keyDigest);
    return Verdict::Authentic;
}
