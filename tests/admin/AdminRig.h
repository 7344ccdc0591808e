/*
 * Builds a client from the bottom up (parameters, settings, contacts, crypt, client) and points
 * the process-wide Parameters::instance at its own parameters. signIn() then connects the client
 * to a test server, logs in and makes the request gate last, so gate stays null until a sign-in
 * has succeeded.
 */
#pragma once

#include "ContactList.h"
#include "NetworkGate.h"
#include "OrganisationPolicy.h"
#include "Parameters.h"
#include "Settings.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Crypt.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// One signed-in client with its request layer, as the administration
// section uses it: the process's parameters are the client's.
struct AdminRig
{
    explicit AdminRig(const QString &name,
                      const QuorvelSettings::OrganisationPolicy &policy
                      = QuorvelSettings::OrganisationPolicy())
    {
        QCoreApplication::setApplicationName(QStringLiteral("quorvel-admin-") + name);
        parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        settings = std::make_unique<QuorvelSettings::Settings>(parameters.get(), policy);
        contacts = std::make_unique<ContactList>();
        crypt = std::make_unique<ZK_Crypt>(parameters.get(), contacts.get());
        client = std::make_unique<WSClient>(settings.get(), parameters.get(), crypt.get(), contacts.get());
        QuorvelSettings::Parameters::instance = parameters.get();
    }
    ~AdminRig()
    {
        // The gate sends through a raw pointer to the client, so it goes first. The instance
        // pointer is cleared only if it is still this rig's.
        gate.reset();
        if (QuorvelSettings::Parameters::instance == parameters.get())
            QuorvelSettings::Parameters::instance = nullptr;
    }

    bool signIn(TestSupport::TestServer &server, const QString &login, const QString &password)
    {
        // Spies are made before the call that causes their signal, so a quick answer is not
        // missed.
        QSignalSpy auth(client.get(), &WSClient::auth);
        client->start(server.address());
        if (!auth.wait(QuorvelTest::kEventWait))
            return false;
        QSignalSpy ready(client.get(), &WSClient::contactListReceived);
        client->sendLogin(login, password);
        if (!ready.wait(60000))
            return false;
        WSClient *link = client.get();
        gate = std::make_unique<NetworkGate>([link](const QString &command, const QJsonObject &object) {
            link->sendServerMessage(command, object);
        });
        gate->listenTo(link, &WSClient::response);
        return true;
    }

    // Declared in the order of need: destruction runs backwards, so the client goes before what it
    // was given.
    std::unique_ptr<QuorvelSettings::Parameters> parameters;
    std::unique_ptr<QuorvelSettings::Settings> settings;
    std::unique_ptr<ContactList> contacts;
    std::unique_ptr<ZK_Crypt> crypt;
    std::unique_ptr<WSClient> client;
    std::unique_ptr<NetworkGate> gate;
};
