#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

class TestServer;

// The demo chat's newest messages: a file and then a picture a member sent,
// stored by the file service under the chat's first key (made by the
// server's own crypto code) and announced in the chat, so that the demo user
// can download and save them from the history as well as from the file
// lists, and sees the picture's thumbnail in the history.
class DemoChatFile
{
public:
    // fixture: the organisation the server was loaded with (its chat keys in
    // clear). False when the sender is no member or the chat has no first key.
    static bool seed(TestServer &server, const QJsonObject &fixture, int chatId, const QString &sender);
};

} // namespace TestSupport
