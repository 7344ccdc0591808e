#pragma once

#include "ContactList.h"
#include "Parameters.h"
#include "Settings.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Crypt.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace TestSupport {

// One client as a running program has it: its own settings, parameters,
// contact store, crypto service and server link.
struct SignedInClient
{
    // applicationName, when given, keeps this client's stored settings apart
    // from the others' in one test process.
    // policy: the organisation's policy the program was started under.
    explicit SignedInClient(const QString &applicationName = {},
                            const QuorvelSettings::OrganisationPolicy &policy = {})
    {
        if (!applicationName.isEmpty())
            QCoreApplication::setApplicationName(applicationName);
        parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        settings = std::make_unique<QuorvelSettings::Settings>(parameters.get(), policy);
        contacts = std::make_unique<ContactList>();
        crypt = std::make_unique<ZK_Crypt>(parameters.get(), contacts.get());
        client = std::make_unique<WSClient>(settings.get(), parameters.get(), crypt.get(), contacts.get());
    }

    // Connects and signs in; false when any step times out.
    bool signIn(TestServer &server, const QString &login, const QString &password)
    {
        QSignalSpy auth(client.get(), &WSClient::auth);
        client->start(server.address());
        if (!auth.wait(QuorvelTest::kEventWait))
            return false;
        QSignalSpy ready(client.get(), &WSClient::contactListReceived);
        client->sendLogin(login, password);
        return ready.wait(QuorvelTest::kEventWait);
    }

    // Runs one key request of the crypto service to its answer; false when none comes.
    static bool await(const std::function<void(std::function<void()>)> &request)
    {
        bool done = false;
        request([&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, QuorvelTest::kEventWait);
    }

    std::unique_ptr<QuorvelSettings::Parameters> parameters;
    std::unique_ptr<QuorvelSettings::Settings> settings;
    std::unique_ptr<ContactList> contacts;
    std::unique_ptr<ZK_Crypt> crypt;
    std::unique_ptr<WSClient> client;
};

} // namespace TestSupport
