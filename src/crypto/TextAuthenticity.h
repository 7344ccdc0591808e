#pragma once

#include "TextVerifier.h"

#include <QHash>
#include <QString>

class ZK_Crypt;

// The reader's side of signed texts: checks a text's block against the
// writer's remembered key (the own key for the own texts), the sender the
// server named, the conversation, the key version and its digest, and a
// nonce not seen before under another message id; a writer known to sign
// who sends a later text without a block is a downgrade. A text that passes
// vouches for its key version in the conversation. What it remembers
// (nonces, who signed since when) lasts the session. GUI thread.
class TextAuthenticity : public TextVerifier
{
public:
    // The most nonces remembered per conversation; the oldest go first.
    static constexpr int kMaxNonces = 20000;

    explicit TextAuthenticity(ZK_Crypt &crypt);

    Verdict verify(const Text &text) override;
    // Forgets everything (the session is over).
    void clear();

private:
    struct Nonces
    {
        QHash<QByteArray, int> messageOf; // nonce -> message id
        QList<QByteArray> order;
    };

    bool nonceIsNew(const QString &conversation, const QByteArray &nonce, int messageId);

    ZK_Crypt &m_crypt;
    QHash<QString, Nonces> m_nonces;
    // Writer -> the time of the earliest signed text seen from them.
    QHash<int, qint64> m_signedSince;
};
