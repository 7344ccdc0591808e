#pragma once

#include "TextVerifier.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>

class ZK_Crypt;

// The reader's side of signed texts: checks a text's block against the
// writer's remembered key (the own key for the own texts), the sender the
// server named, the conversation, the key version and its digest, and a
// nonce not seen before under another message id; a writer known to sign
// who sends a later text without a block is a downgrade. A text that passes
// vouches for its key version in the conversation. A signed text whose
// writer's key is not held yet (a member who signed in for the first time
// after the contact list came) reads as an older client's meanwhile; the
// writer's key is asked for once, and the text is judged when it comes
// (ZK_Crypt::textFoundNotAuthentic names one that fails). The newest nonces
// seen are kept from one session to the next with the contact key store
// (ContactKeys::seenTexts), so that a text seen in an earlier session is a
// replay under another message id after a restart too; who signed since
// when lasts the session. GUI thread.
class TextAuthenticity : public TextVerifier
{
public:
    // The most nonces remembered per conversation; the oldest go first.
    static constexpr int kMaxNonces = 20000;
    // The most texts kept to be judged once their writer's key comes; a
    // text beyond them stays read as an older client's.
    static constexpr int kMaxWaiting = 500;
    // The most nonces kept from one session to the next, the newest seen
    // (about 50 bytes each in the store's side file: 1 MiB at most).
    static constexpr int kMaxKeptNonces = 20000;

    explicit TextAuthenticity(ZK_Crypt &crypt);

    Verdict verify(const Text &text) override;
    // Hands what is to be kept to the store now (the program ends).
    void flush();
    // Forgets everything (the session is over), after handing it to the store.
    void clear();

private:
    struct Nonces
    {
        QHash<QByteArray, int> messageOf; // nonce -> message id
        QList<QByteArray> order;
    };

    bool nonceIsNew(const QString &conversation, const QByteArray &nonce, int messageId);
    // Keeps the text to be judged once its writer's key comes, asking for
    // the key the first time.
    void awaitKey(const Text &text);
    // The answer about the writer's key came: judges what waited for it.
    void keyAnswered(int writer);
    void dropWaiting();
    // Takes the nonces the open store kept (once per store).
    void restoreKept();
    // Hands the newest nonces to the store (once per event-loop turn).
    void keepSoon();
    void keep();

    struct Waiting
    {
        QPointer<ZKBaseChat> conversation;
        Text text;
    };

    ZK_Crypt &m_crypt;
    QHash<QString, Nonces> m_nonces;
    // Writer -> the time of the earliest signed text seen from them.
    QHash<int, qint64> m_signedSince;
    // Writers whose key was asked for, and those whose answer came.
    QSet<int> m_keyAsked;
    QSet<int> m_keyAnswered;
    QHash<int, QVector<Waiting>> m_waiting; // by writer
    int m_waitingCount = 0;
    // Every nonce remembered, in the order seen (newest last), at most kMaxKeptNonces.
    QList<QPair<QString, QByteArray>> m_seenOrder;
    QString m_restoredFrom; // the store whose nonces were taken
    bool m_keepQueued = false;
};
