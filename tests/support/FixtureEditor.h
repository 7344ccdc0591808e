#pragma once

#include "PeerCrypto.h"

#include <QJsonObject>
#include <QMap>

namespace TestSupport {

// Changes to a fixture that tests make in code: key pairs and chat keys,
// which are never committed.
class FixtureEditor
{
public:
    explicit FixtureEditor(const QJsonObject &fixture)
        : m_fixture(fixture)
    {
    }

    // Gives the user with that login the key pair (stored under the fixture's password).
    FixtureEditor &withKeyPair(const QString &login, const PeerCrypto::KeyPair &pair);
    // Gives the chat its key versions, each 32 bytes in clear.
    FixtureEditor &withChatKeys(int chatId, const QMap<int, QByteArray> &keys);
    // A file stored in the chat by sender (a login), encrypted under that key version.
    FixtureEditor &withChatFile(int chatId, const QString &sender, const QString &name,
                                const QString &content, int keyVersion);
    QJsonObject fixture() const { return m_fixture; }

private:
    QJsonObject m_fixture;
};

} // namespace TestSupport
