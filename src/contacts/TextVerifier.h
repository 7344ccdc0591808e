#pragma once

#include <QByteArray>

class ZKBaseChat;

// Checks the signed block a text carries after its zero byte (the crypto
// service does it; the contact store only hands it to the readers of texts:
// the history's converter, notifications). GUI thread.
class TextVerifier
{
public:
    enum class Verdict {
        Plain, // no block, from a writer not known to sign: shown as it is
        Authentic, // the block checks out against the writer's remembered key
        NotAuthentic, // never shown as the writer's text
    };

    struct Text
    {
        ZKBaseChat *conversation = nullptr;
        bool groupChat = false;
        int from = 0;
        int messageId = 0;
        qint64 receivedSecs = 0;
        int keyVersion = -1;
        QByteArray key; // the key that opened it
        QByteArray clear; // the whole clear bytes, the zero byte and what follows included
    };

    virtual Verdict verify(const Text &text) = 0;

protected:
    ~TextVerifier() = default;
};
