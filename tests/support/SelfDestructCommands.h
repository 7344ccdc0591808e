#pragma once

#include <QJsonObject>

namespace TestSupport {

struct Connection;
class TestServer;

// "showSDMsg" {"to", "msg_id"}: the recipient reveals a self-destructing
// dialog message. The recipient gets "newmsg_sd_text", the sender
// "msg_sd_started", both with the item as revealed; later pages carry it as
// "msg_sd_started" with the seconds used up so far. Anyone else is refused.
void revealSelfDestructing(TestServer &server, Connection &connection, const QJsonObject &json);

} // namespace TestSupport
