#pragma once

#include "ContactList.h"
#include "FixtureEditor.h"
#include "NetworkGate.h"
#include "Parameters.h"
#include "Settings.h"
#include "TestKeys.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QtTest>

#include <memory>

// One real signed-in client (settings, session parameters, contact store,
// crypto service, server link and request layer), as one running program has
// them, for the vault's tests against the in-process server.
struct NotesClient
{
    explicit NotesClient(const QString &name)
    {
        QCoreApplication::setApplicationName(QStringLiteral("quorvel-notes-") + name);
        parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        settings = std::make_unique<QuorvelSettings::Settings>(parameters.get());
        contacts = std::make_unique<ContactList>();
        crypt = std::make_unique<ZK_Crypt>(parameters.get(), contacts.get());
        client = std::make_unique<WSClient>(settings.get(), parameters.get(), crypt.get(), contacts.get());
        gate = std::make_unique<NetworkGate>([this](const QString &command, const QJsonObject &object) {
            client->sendServerMessage(command, object);
        });
        gate->listenTo(client.get(), &WSClient::response);
        gate->setLinkCheck([this] { return client->isLinkOpen(); });
        // As the main window: requests of a lost link end at once.
        QObject::connect(client.get(), &WSClient::connectionError, client.get(),
                         [this] { gate->expireAll(); });
    }

    ~NotesClient()
    {
        // The gate forgets its requests before the link goes.
        gate.reset();
        client.reset();
    }

    bool signIn(TestSupport::TestServer &server, const QString &login, const QString &password)
    {
        QSignalSpy auth(client.get(), &WSClient::auth);
        client->start(server.address());
        if (!auth.wait(QuorvelTest::kEventWait))
            return false;
        QSignalSpy ready(client.get(), &WSClient::contactListReceived);
        client->sendLogin(login, password);
        return ready.wait(QuorvelTest::kEventWait);
    }

    // The own group keys, fetched (and made on the first call) as the vault does.
    bool fetchOwnKeys()
    {
        bool done = false;
        crypt->getGroupKey(contacts->ownRecord(), [&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, QuorvelTest::kEventWait);
    }

    ZK_User *owner() const { return contacts->ownRecord(); }

    std::unique_ptr<QuorvelSettings::Parameters> parameters;
    std::unique_ptr<QuorvelSettings::Settings> settings;
    std::unique_ptr<ContactList> contacts;
    std::unique_ptr<ZK_Crypt> crypt;
    std::unique_ptr<WSClient> client;
    std::unique_ptr<NetworkGate> gate;
};

// alice (1) and bob (2) have key pairs; carol (3) has none.
inline QJsonObject notesFixture()
{
    using namespace TestSupport;
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .fixture();
}

// A key answer for the user's own keys that brings none, and no public key to
// make one with.
inline TestSupport::CommandScript noOwnKeyAnswer(int userId)
{
    return TestSupport::CommandScript::replyWith({{"command", "group_key"},
                                                  {"your_id", userId},
                                                  {"from", userId},
                                                  {"user_id", userId},
                                                  {"chat_id", 0},
                                                  {"group_keys", QJsonObject()}});
}
