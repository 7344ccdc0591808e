// Feeds one input to the call signalling. Every line is one JSON message from
// the server. The first byte picks:
//   bit 0  0: a group call in chat 100 (members 1, 2, 3; the local member is
//             1) that the local member has answered; each line goes to the
//             group calls director by its "do": "payload" (default, a
//             "chatCall" payload from "from_user_id" of "kind"),
//             "companions" (the pairs list), "new" (a companion joins),
//             "hangup" (one leaves), "finished", "ring" and "call"
//          1: one signalling object of a one-to-one call; each line is a
//             message of "type" "pub_key", "call_key" or anything else
//             (session data in "data")
//   bit 1  the harness encrypts what a peer would have encrypted: a
//          payload, "pub_key", "call_key" or "data" that is an object
//          {"seal": text} becomes, by its kind, the harness's own public key,
//          text wrapped with that key, or text encrypted under the call key.
// The signalling's own pair is one RSA pair made at the start (1024 bits,
// so that unwrapping stays cheap); the media side runs on the in-process
// engine with synthetic audio devices. A one-to-one call must store a
// sealed 32-byte call key it was given first and hand on sealed data as sent.

#include "AudioBackend.h"
#include "CallsSPD.h"
#include "ChatCallConnection.h"
#include "ChatCallKeyStorage.h"
#include "ChatCallsDirector.h"
#include "FuzzSupport.h"
#include "LoopbackEngine.h"
#include "Parameters.h"
#include "RsaKeyStorage.h"
#include "Settings.h"
#include "SyntheticAudioBackend.h"
#include "WSClient.h"
#include "ZK_Crypt.h"

#include <QJsonArray>
#include <QJsonObject>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {

QByteArray pem(EVP_PKEY *key, bool secret)
{
    BIO *bio = BIO_new(BIO_s_mem());
    const int written = secret ? PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                               : PEM_write_bio_PUBKEY(bio, key);
    char *text = nullptr;
    const long length = BIO_get_mem_data(bio, &text);
    const QByteArray result = written == 1 && length > 0 ? QByteArray(text, int(length)) : QByteArray();
    BIO_free(bio);
    return result;
}

Calls::RsaKeyStorage::RsaKeyPair makePair()
{
    EVP_PKEY *key = EVP_RSA_gen(1024);
    if (!key)
        FuzzSupport::broken("no RSA pair for the harness");
    const Calls::RsaKeyStorage::RsaKeyPair pair {pem(key, false), pem(key, true)};
    EVP_PKEY_free(key);
    return pair;
}

struct Harness
{
    FuzzSupport::Application app {"fuzz_call_signalling", false};
    SyntheticAudioBackend devices;
    QuorvelSettings::Parameters parameters {QStringLiteral("/nonexistent/update")};
    QuorvelSettings::Settings settings {&parameters};
    ContactList store;
    ZK_Crypt crypt {&parameters, &store};
    WSClient *client = nullptr;
    const Calls::RsaKeyStorage::RsaKeyPair pair = makePair();
    Calls::RsaKeyStorage pool {[this] { return pair; }, 1};

    Harness()
    {
        AudioBackend::install(&devices);
        FuzzSupport::fillContacts(store);
        parameters.setId(1);
        client = new WSClient(&settings, &parameters, &crypt, &store);
        client->setFrameSink([](const QString &) {});
        // Every connection of a group call asks the process's pool.
        Calls::RsaKeyStorage::instance().setGenerator([this] { return pair; });
    }

    // Runs what the line set going: pairs from the pools, queued calls, the engine.
    void pump()
    {
        pool.waitForDone();
        Calls::RsaKeyStorage::instance().waitForDone();
        QCoreApplication::processEvents();
        LoopbackEngine::waitIdle();
        QCoreApplication::processEvents();
    }
};

// What a peer would have sent for {"seal": text} as a payload of that kind.
QString sealed(const QString &kind, const QByteArray &text, const QByteArray &callKey, const Harness &harness)
{
    if (kind == QLatin1String("pub_key"))
        return QString::fromLatin1(harness.pair.publicKey.toBase64());
    if (kind == QLatin1String("call_key"))
        return QString::fromLatin1(ZK_Crypt::RSA_Encrypt(text, harness.pair.publicKey).toBase64());
    const QByteArray key = callKey.isEmpty() ? FuzzSupport::knownKey(0) : callKey;
    return QString::fromLatin1(
        ZK_Crypt::encrypt(text, key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
}

QByteArray sealText(const QJsonValue &value)
{
    return value.toObject().value("seal").toString().toUtf8();
}

void groupCall(const QList<QByteArray> &lines, bool seal, Harness &harness)
{
    Calls::ChatCallsDirector director(harness.client, {}, nullptr, &harness.store);
    QJsonObject ring {{"chat_id", 100}, {"user_id", 2}};
    director.handleIncomingCall(&ring);
    director.accept();
    for (const QByteArray &line : lines) {
        QJsonObject message = QJsonDocument::fromJson(line).object();
        const QString what = message.value("do").toString();
        if (what == QLatin1String("companions")) {
            director.handleCompanionList(&message);
        } else if (what == QLatin1String("new")) {
            director.handleNewCompanion(&message);
        } else if (what == QLatin1String("hangup")) {
            Q_EMIT harness.client->chatCallUserHangedUp(&message);
        } else if (what == QLatin1String("finished")) {
            Q_EMIT harness.client->chat_call_finished(&message);
        } else if (what == QLatin1String("ring")) {
            director.handleIncomingCall(&message);
        } else if (what == QLatin1String("call")) {
            director.call(&message);
        } else {
            if (seal && message.value("payload").isObject())
                message.insert("payload",
                               sealed(message.value("kind").toString(), sealText(message.value("payload")),
                                      director.keyStorage()->key(), harness));
            director.handlePayload(&message);
        }
        harness.pump();
    }
    director.hangUp();
}

void oneToOne(const QList<QByteArray> &lines, bool seal, Harness &harness)
{
    Calls::CallsSPD spd(nullptr, nullptr, &harness.pool);
    spd.setInviteId(QStringLiteral("7"));
    QStringList handedOn;
    QObject::connect(&spd, &Calls::CallsSPD::sendPeerMessageToWebRTC, &spd,
                     [&handedOn](const QString &, const QString &data) { handedOn.append(data); });
    QObject::connect(&spd, &Calls::CallsSPD::needCreateOffer, &spd, [&spd](const QString &inviteId) {
        spd.handleOutcomingCallSDP(inviteId, QStringLiteral("{\"type\":\"offer\",\"sdp\":\"v=0\"}"),
                                   QStringLiteral("offer"));
    });
    for (const QByteArray &line : lines) {
        QJsonObject message = QJsonDocument::fromJson(line).object();
        const QString type = message.value("type").toString();
        const char *member = type == QLatin1String("pub_key") ? "pub_key"
            : type == QLatin1String("call_key")               ? "call_key"
                                                              : "data";
        const QByteArray keyBefore = spd.keyStorage()->key();
        const bool sealing = seal && message.value(QLatin1String(member)).isObject();
        const QByteArray text = sealText(message.value(QLatin1String(member)));
        if (sealing)
            message.insert(QLatin1String(member), sealed(type, text, keyBefore, harness));
        const int handedBefore = handedOn.size();
        spd.handleIncomingCallSDP(&message);
        harness.pump();
        if (!sealing)
            continue;
        // (Empty data decrypts to nothing and is dropped as undecryptable.)
        if (qstrcmp(member, "data") == 0 && !keyBefore.isEmpty() && !text.isEmpty()) {
            const int end = text.indexOf('\0');
            if (handedOn.size() != handedBefore + 1
                || handedOn.last() != QString::fromUtf8(end < 0 ? text : text.left(end)))
                FuzzSupport::broken("sealed session data was not handed on as sent");
        }
        // The first key the call learns is a sealed 32-byte call key: it is the call key.
        if (qstrcmp(member, "call_key") == 0 && keyBefore.isEmpty() && text.size() == 32
            && spd.keyStorage()->key() != text)
            FuzzSupport::broken("a sealed 32-byte call key was not stored");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const QList<QByteArray> lines = FuzzSupport::lines(data + 1, size - 1, 12);
    if (mode & 1)
        oneToOne(lines, mode & 2, harness);
    else
        groupCall(lines, mode & 2, harness);
    FuzzSupport::settle();
    LoopbackEngine::waitIdle();
    FuzzSupport::settle();
    LoopbackEngine::reset();
    return 0;
}
