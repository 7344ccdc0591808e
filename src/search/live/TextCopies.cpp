/*
 * Recognises a text the server repeats by a 64-bit digest, kept per conversation with the message
 * id it was last recorded under. A caller asks isCopy, which changes nothing, and records the text
 * with indexed. Whatever drops digests also lowers m_count, so the count stays equal to the
 * digests held across all conversations.
 */
#include "TextCopies.h"

#include "search_live_logging.h"

#include <QCryptographicHash>
#include <QDataStream>

quint64 TextCopies::digestOf(const WireItems::Item &item)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray head;
    QDataStream stream(&head, QIODevice::WriteOnly);
    // Fixed widths of 4, 8 and 4 bytes put the ciphertext at offset 16, so number bytes and text
    // bytes cannot shift into each other.
    stream << qint32(item.authorId) << qint64(item.time) << qint32(item.keyVersion);
    hash.addData(head);
    hash.addData(item.sealed);
    const QByteArray digest = hash.result();
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | quint8(digest.at(i));
    return value;
}

bool TextCopies::isCopy(const ConversationRef &conversation, const WireItems::Item &item) const
{
    const auto texts = m_texts.constFind(conversation);
    if (texts == m_texts.constEnd())
        return false;
    const auto found = texts->constFind(digestOf(item));
    // The same id again is no copy, so a message already recorded can be indexed anew.
    return found != texts->constEnd() && *found != item.messageId;
}

void TextCopies::indexed(const ConversationRef &conversation, const WireItems::Item &item)
{
    if (m_count >= kRemembered) {
        qCInfo(lcSearchLive) << "TextCopies:" << m_count << "texts remembered; starting over";
        clear();
    }
    QHash<quint64, int> &texts = m_texts[conversation];
    const int before = texts.size();
    texts.insert(digestOf(item), item.messageId);
    // A digest already present only changes its id and adds 0 here.
    m_count += texts.size() - before;
}

void TextCopies::removed(const ConversationRef &conversation, int messageId)
{
    const auto texts = m_texts.find(conversation);
    if (texts == m_texts.end())
        return;
    for (auto it = texts->begin(); it != texts->end(); ++it) {
        if (*it == messageId) {
            texts->erase(it);
            --m_count;
            return;
        }
    }
}

void TextCopies::removedConversation(const ConversationRef &conversation)
{
    m_count -= int(m_texts.take(conversation).size());
}

void TextCopies::clear()
{
    m_texts.clear();
    m_count = 0;
}
