#pragma once

// The organisation of the group-chat tests: alice, bob and carol with key
// pairs; chat 100 (owner alice) holds all three.

#include "FixtureEditor.h"
#include "Organisation.h"
#include "TestKeys.h"

#include <QJsonArray>

namespace GroupChatFixture {

inline QJsonObject withCarolInChat100()
{
    using namespace TestSupport;
    QJsonObject json = FixtureEditor(Organisation::readFixtureFile(QStringLiteral(
                                         QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
                           .withKeyPair("alice", TestKeys::pair(0))
                           .withKeyPair("bob", TestKeys::pair(1))
                           .withKeyPair("carol", TestKeys::pair(2))
                           .fixture();
    QJsonArray chats = json.value("chats").toArray();
    for (int i = 0; i < chats.size(); ++i) {
        QJsonObject chat = chats.at(i).toObject();
        if (chat.value("id").toInt() == 100) {
            chat.insert("members", QJsonArray {"alice", "bob", "carol"});
            chats.replace(i, chat);
        }
    }
    json.insert("chats", chats);
    return json;
}

} // namespace GroupChatFixture
