#pragma once

#include <QJsonObject>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// Changes a signed-in user makes to the address book: adding a contact,
// the subscription request and its answer, removing a contact, and the
// user's own contact groups. Every answer goes to every session of the
// users it concerns.
class AddressBookCommands
{
public:
    explicit AddressBookCommands(TestServer &server);

    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

    // Someone the owner does not hold (or removed) wrote to the owner: the
    // writer becomes a temporary contact of the owner, announced to the
    // owner's sessions before what was written.
    static void introduce(TestServer &server, int ownerId, int contactId);
    // The user's record changed (a new name): everyone who holds the user in
    // their book gets the entry again.
    static void announceChange(TestServer &server, int userId);

private:
    void addContact(Connection &connection, const QJsonObject &json);
    void subscribeRequest(Connection &connection, const QJsonObject &json);
    void subscribeAnswer(Connection &connection, const QJsonObject &json, bool accepted);
    void deleteContact(Connection &connection, const QJsonObject &json);
    void createGroup(Connection &connection, const QJsonObject &json);
    void updateGroup(Connection &connection, const QJsonObject &json);
    void deleteGroup(Connection &connection, const QJsonObject &json);
    void moveUserToGroup(Connection &connection, const QJsonObject &json);
    enum class Echo { No, ToSender };
    // Stores a system item of the dialog and sends it as command to the
    // recipient (and, with Echo::ToSender, to the sender).
    void announceInDialog(int from, int to, const QString &command, Echo echo, const QJsonObject &extra = {});
    // Sends the owner's sessions the contact's record with the owner's word for it.
    static void announceEntry(TestServer &server, int ownerId, int contactId);
    // True when the group is the owner's; a warning otherwise.
    bool ownsGroup(int ownerId, int groupId) const;

    TestServer &m_server;
};

} // namespace TestSupport
