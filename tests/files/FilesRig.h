/*
 * Sets up both ends of a file test. fixture() builds the organisation data for the local server,
 * and ClientRig holds one client's objects, which signIn() connects to that server. Both sides
 * must agree on kChatKey under version 1, or the client cannot read the chat's files.
 */
#pragma once

#include "ContactList.h"
#include "DownloadManager.h"
#include "FixtureEditor.h"
#include "Parameters.h"
#include "Settings.h"
#include "TestKeys.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZK_Crypt.h"

#include <QDir>
#include <QSignalSpy>

#include <memory>

namespace FilesTests {

inline const QByteArray kChatKey(32, '\x5a');
constexpr int kChatId = 100;

// alice (1) and bob (2) with key pairs; chat 100 of both with key version 1.
inline QJsonObject fixture(const std::function<void(TestSupport::FixtureEditor &)> &more = {})
{
    TestSupport::FixtureEditor editor(TestSupport::Organisation::readFixtureFile(
        QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")));
    editor.withKeyPair("alice", TestSupport::TestKeys::pair(0))
        .withKeyPair("bob", TestSupport::TestKeys::pair(1))
        .withChatKeys(kChatId, {{1, kChatKey}});
    // A default-constructed std::function is empty, and calling it would throw, hence the check.
    if (more)
        more(editor);
    return editor.fixture();
}

// One client as a running program has it: its own settings, parameters,
// contact store, crypto service and server link.
struct ClientRig
{
    ClientRig()
    {
        parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        settings = std::make_unique<QuorvelSettings::Settings>(parameters.get());
        contacts = std::make_unique<ContactList>();
        crypt = std::make_unique<ZK_Crypt>(parameters.get(), contacts.get());
        client = std::make_unique<WSClient>(settings.get(), parameters.get(), crypt.get(), contacts.get());
    }

    // Connects and signs in; false when any step times out.
    bool signIn(TestSupport::TestServer &server, const QString &login, const QString &password)
    {
        // Each spy is attached before the call that triggers its signal, so a quick answer is not
        // missed.
        QSignalSpy auth(client.get(), &WSClient::auth);
        client->start(server.address());
        if (!auth.wait(QuorvelTest::kEventWait))
            return false;
        QSignalSpy ready(client.get(), &WSClient::contactListReceived);
        client->sendLogin(login, password);
        return ready.wait(QuorvelTest::kEventWait);
    }

    FileSystem::DownloadManager::Services download()
    {
        return {{settings.get(), parameters.get()}, contacts.get(), crypt.get()};
    }

    // Declaration order matters: later members hold raw pointers to earlier ones, and reverse
    // destruction ends the client first and the parameters last.
    std::unique_ptr<QuorvelSettings::Parameters> parameters;
    std::unique_ptr<QuorvelSettings::Settings> settings;
    std::unique_ptr<ContactList> contacts;
    std::unique_ptr<ZK_Crypt> crypt;
    std::unique_ptr<WSClient> client;
};

} // namespace FilesTests
