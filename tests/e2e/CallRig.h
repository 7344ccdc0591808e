#pragma once

// A client of the call tests: a signed-in program's link and stores with the
// call objects the main window makes, made the same way; and the tones its
// synthetic microphone speaks.

#include "CallObjects.h"
#include "CallWidget.h"
#include "CallsDirector.h"
#include "ChatCallWidget.h"
#include "ChatCallsDirector.h"
#include "ContactList.h"
#include "FixtureEditor.h"
#include "OpusDecoderFacade.h"
#include "Organisation.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "RecordingSounds.h"
#include "RsaKeyStorage.h"
#include "Settings.h"
#include "WSClient.h"
#include "WebRTC.h"
#include "ZK_Crypt.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QQuickItem>
#include <QSignalSpy>

#include <cmath>
#include <memory>

namespace CallRig {

using TestSupport::FixtureEditor;
using TestSupport::Organisation;
using TestSupport::PeerCrypto;

constexpr int kFrameSamples = 960;
constexpr int kTrio = 102;

inline Calls::RsaKeyStorage::RsaKeyPair testPair()
{
    const PeerCrypto::KeyPair pair = PeerCrypto::generateKeyPair(1024);
    return Calls::RsaKeyStorage::RsaKeyPair {pair.publicPem, pair.privatePem};
}

// alice (1), bob (2) and carol (3) with key pairs; chat 102 "Trio" holds all three.
inline QJsonObject fixture()
{
    QJsonObject organisation
        = Organisation::readFixtureFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json"));
    QJsonArray chats = organisation.value("chats").toArray();
    chats.append(QJsonObject {{"id", kTrio},
                              {"name", "Trio"},
                              {"owner", "alice"},
                              {"members", QJsonArray {"alice", "bob", "carol"}}});
    organisation.insert("chats", chats);
    return FixtureEditor(organisation)
        .withKeyPair("alice", PeerCrypto::generateKeyPair(1024))
        .withKeyPair("bob", PeerCrypto::generateKeyPair(1024))
        .withKeyPair("carol", PeerCrypto::generateKeyPair(1024))
        .withChatKeys(kTrio, {{1, QByteArray(32, 't')}})
        .fixture();
}

// Stereo 16-bit PCM at 48 kHz: frames of 20 ms of a sine.
inline QByteArray tone(double frequency, int frames, int offsetSamples)
{
    const int samples = frames * kFrameSamples;
    QByteArray pcm(samples * 4, '\0');
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    for (int i = 0; i < samples; ++i) {
        const double t = double(i + offsetSamples) / 48000.0;
        out[2 * i] = out[2 * i + 1] = qint16(10000 * std::sin(2 * M_PI * frequency * t));
    }
    return pcm;
}

// The pitch of the left channel, from its rising zero crossings.
inline double frequencyOf(const QByteArray &pcm)
{
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const int count = pcm.size() / 4;
    int rising = 0;
    for (int i = 1; i < count; ++i) {
        if (samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0)
            ++rising;
    }
    return count ? rising * 48000.0 / count : 0;
}

// What one media session decoded.
struct Ear
{
    QByteArray heard;
    void listen(Calls::WebRTC *session, QObject *context)
    {
        QObject::connect(session->decoder(), &OpusDecoderFacade::decoded, context,
                         [this](const QByteArray &pcm) { heard += pcm; });
    }
};

// Whether the session's decoded audio, past the codec's start-up, carries
// the pitch.
inline bool hears(const Ear &ear, double frequency)
{
    constexpr int kSettled = 10 * 3840;
    if (ear.heard.size() < kSettled + 20 * 3840)
        return false;
    return qAbs(frequencyOf(ear.heard.mid(kSettled)) - frequency) < 30;
}

// One signed-in program: its own link and stores, with the call objects the
// main window makes, made the same way. Its windows' sounds are recorded,
// unless ownSounds keeps the windows' own (played through the audio module).
struct Member
{
    explicit Member(const QString &name, int id, bool ownSounds = false)
        : login(name)
        , userId(id)
    {
        QCoreApplication::setApplicationName(QStringLiteral("quorvel-e2e-calls-") + name);
        parameters = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath()
                                                                   + QStringLiteral("/no-update-") + name);
        settings = std::make_unique<QuorvelSettings::Settings>(parameters.get());
        settings->setPreferredAudioInput(name);
        contacts = std::make_unique<ContactList>();
        crypt = std::make_unique<ZK_Crypt>(parameters.get(), contacts.get());
        client = std::make_unique<WSClient>(settings.get(), parameters.get(), crypt.get(), contacts.get());
        calls = std::make_unique<Calls::CallObjects>(client.get(), settings.get(), nullptr, contacts.get(),
                                                     parameters.get());
        if (ownSounds)
            return;
        sounds = new RecordingSounds;
        calls->callWidget()->setSounds(sounds);
        groupSounds = new RecordingSounds;
        calls->chatCallWidget()->setSounds(groupSounds);
    }
    ~Member()
    {
        calls.reset();
        client.reset();
    }

    Calls::CallsDirector *direct() const { return calls->callsDirector(); }
    Calls::ChatCallsDirector *group() const { return calls->chatCallsDirector(); }
    Calls::CallWidget *window() const { return calls->callWidget(); }
    Calls::ChatCallWidget *groupWindow() const { return calls->chatCallWidget(); }
    QString label(const char *name) const
    {
        return window()->findChild<QLabel *>(QLatin1String(name))->text();
    }
    QPushButton *button(const char *name) const
    {
        return window()->findChild<QPushButton *>(QLatin1String(name));
    }
    QString pageState() const { return groupWindow()->rootObject()->property("state").toString(); }

    QString login;
    int userId;
    std::unique_ptr<QuorvelSettings::Parameters> parameters;
    std::unique_ptr<QuorvelSettings::Settings> settings;
    std::unique_ptr<ContactList> contacts;
    std::unique_ptr<ZK_Crypt> crypt;
    std::unique_ptr<WSClient> client;
    std::unique_ptr<Calls::CallObjects> calls;
    RecordingSounds *sounds = nullptr;
    RecordingSounds *groupSounds = nullptr;
};

// Signs the member in on the server at address ("host:port"; the password is
// the login with "-pass") and hands its directors an empty ICE list, as the
// link does after a sign-in.
inline bool signIn(Member &member, const QString &address, int waitMs)
{
    QSignalSpy auth(member.client.get(), &WSClient::auth);
    member.client->start(address);
    if (!auth.wait(waitMs))
        return false;
    QSignalSpy ready(member.client.get(), &WSClient::contactListReceived);
    member.client->sendLogin(member.login, member.login + QStringLiteral("-pass"));
    if (!ready.wait(waitMs))
        return false;
    Q_EMIT member.client->setIceServers(QJsonObject {{"iceServers", QJsonArray()}});
    return true;
}

} // namespace CallRig
