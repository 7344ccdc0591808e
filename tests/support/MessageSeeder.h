#pragma once

#include <QJsonObject>

namespace TestSupport {

class MessageStore;
class Organisation;

// Group-chat messages of a fixture, encrypted by the server's own crypto code:
//   "messages": [{"chat": id, "sender": login or id, "text", "key_version": a
//                 version of the chat's "keys"}]
// They are stored in order, as if each member had sent them.
class MessageSeeder
{
public:
    [[nodiscard]] static bool seed(const QJsonObject &fixture, const Organisation &organisation,
                                   MessageStore &messages, QString *error = nullptr);
};

} // namespace TestSupport
