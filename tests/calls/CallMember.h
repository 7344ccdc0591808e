/*
 * Puts a whole client of a call test into one object, so that several can run in one process
 * against the same test server. The constructor builds the parts in the order they depend on each
 * other, then joins the link's signals to the slots of both directors and the one-to-one
 * director's requests back to the link. Both directors share the microphone and one check for a
 * call in either of them. signIn() has to succeed before a test places calls; it and roundTrip()
 * run the event loop while they wait.
 */
#pragma once

#include "AudioInput.h"
#include "CallsDirector.h"
#include "ChatCallsDirector.h"
#include "ContactList.h"
#include "Parameters.h"
#include "Settings.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Crypt.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>

#include <memory>

// One signed-in program of a call test: its own link, stores, microphone and
// both call directors, wired as the main window wires them.
struct CallMember
{
    // The name is login and microphone device at once. The application name belongs to the whole
    // process, so it is set before this member's stores are built, and each later member replaces
    // it.
    explicit CallMember(const QString &name)
        : login(name)
    {
        using Calls::CallsDirector;
        using Calls::ChatCallsDirector;
        QCoreApplication::setApplicationName(QStringLiteral("quorvel-calls-") + name);
        parameters = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath()
                                                                   + QStringLiteral("/no-update-") + name);
        settings = std::make_unique<QuorvelSettings::Settings>(parameters.get());
        contacts = std::make_unique<ContactList>();
        crypt = std::make_unique<ZK_Crypt>(parameters.get(), contacts.get());
        client = std::make_unique<WSClient>(settings.get(), parameters.get(), crypt.get(), contacts.get());
        microphone = std::make_unique<AudioInput>();
        microphone->setAudioInput(name);
        // Reads both pointers when asked, not now: the directors do not exist yet, and `direct` is
        // built while `group` is still null. Hence the null checks.
        const auto anyCall
            = [this] { return (group && group->callInProgress()) || (direct && direct->callInProgress()); };
        direct = std::make_unique<CallsDirector>(microphone.get(), anyCall);
        group = std::make_unique<ChatCallsDirector>(client.get(), anyCall, microphone.get(), contacts.get());
        WSClient *link = client.get();
        CallsDirector *d = direct.get();
        QObject::connect(link, &WSClient::setIceServers, d, &CallsDirector::setIceServers);
        QObject::connect(link, &WSClient::call_invite, d, &CallsDirector::answerRequestCall);
        QObject::connect(link, &WSClient::call_sdp, d, &CallsDirector::handleCallSDP);
        QObject::connect(d, &CallsDirector::sendCallSDP, link, &WSClient::callSdpV2);
        QObject::connect(d, &CallsDirector::callAccept, link, &WSClient::callAccept);
        QObject::connect(d, &CallsDirector::callReject, link, &WSClient::callReject);
        QObject::connect(d, &CallsDirector::requestCallInvite, link, &WSClient::requestCall);
        QObject::connect(link, &WSClient::call_invite_id, d, &CallsDirector::requestPerformCall);
        QObject::connect(link, &WSClient::call_accept, d, &CallsDirector::performCall);
        QObject::connect(link, &WSClient::call_reject, d, &CallsDirector::hendleCallReject);
        QObject::connect(link, &WSClient::call_busy, d, &CallsDirector::callBusy);
        QObject::connect(link, &WSClient::call_offline, d, &CallsDirector::peerUnreachable);
        QObject::connect(link, &WSClient::connectionError, d, &CallsDirector::linkLost);
        // roundTrip() waits for this signal too, so linkRestored runs on each of those answers and
        // not only after a lost link.
        QObject::connect(link, &WSClient::contactListReceived, d, &CallsDirector::linkRestored);
        ChatCallsDirector *g = group.get();
        // The group director was given the link itself, so only the link's signals are connected
        // here.
        QObject::connect(link, &WSClient::chatCallRinging, g, &ChatCallsDirector::handleIncomingCall);
        QObject::connect(link, &WSClient::chatCallUserAnswered, g, &ChatCallsDirector::handleNewCompanion);
        QObject::connect(link, &WSClient::chatCallPayload, g, &ChatCallsDirector::handlePayload);
        QObject::connect(link, &WSClient::chatCallState, g, &ChatCallsDirector::call);
        QObject::connect(link, &WSClient::chatCallP2pStates, g, &ChatCallsDirector::handleCompanionList);
    }
    // Resetting here, while the members still exist, lets the shared call check find null instead
    // of a destroyed pointer. The directors go before the link they work with.
    ~CallMember()
    {
        group.reset();
        direct.reset();
        client.reset();
    }

    // Connects, signs in with the demo password and hands the directors their
    // ICE list the way the link does; false when a step got no answer in `wait` ms.
    bool signIn(const TestSupport::TestServer &server, int wait)
    {
        // Each spy exists before its request, so no answer is missed. Each step has its own limit:
        // with `wait` at 5000 this may take 10 s.
        QSignalSpy auth(client.get(), &WSClient::auth);
        client->start(server.address());
        if (!auth.wait(wait))
            return false;
        QSignalSpy ready(client.get(), &WSClient::contactListReceived);
        client->sendLogin(login, login + QStringLiteral("-pass"));
        if (!ready.wait(wait))
            return false;
        Q_EMIT client->setIceServers(QJsonObject {{"iceServers", QJsonArray()}});
        return true;
    }

    // A request and its answer: the server has read everything this member
    // sent before it; false without an answer in `wait` ms.
    bool roundTrip(int wait)
    {
        // The sign-in ends with the same signal, so call this only after signIn() has returned.
        QSignalSpy answered(client.get(), &WSClient::contactListReceived);
        client->getUnreaded();
        return answered.wait(wait);
    }

    // Members are destroyed in reverse order, so an object goes before those above it whose
    // pointers it was given.
    QString login;
    std::unique_ptr<QuorvelSettings::Parameters> parameters;
    std::unique_ptr<QuorvelSettings::Settings> settings;
    std::unique_ptr<ContactList> contacts;
    std::unique_ptr<ZK_Crypt> crypt;
    std::unique_ptr<WSClient> client;
    std::unique_ptr<AudioInput> microphone;
    std::unique_ptr<Calls::CallsDirector> direct;
    std::unique_ptr<Calls::ChatCallsDirector> group;
};
