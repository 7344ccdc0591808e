#pragma once

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace TestSupport {

struct Connection;
class TestServer;

// Registration with a code and password reset by e-mail, answered before
// sign-in: "checkRegistrationCode", "registerUser", "passwordResetRequest"
// and "passwordReset". The e-mail step is the server's signal
// passwordResetCodeSent (the demo prints it).
class AccountCommands
{
public:
    explicit AccountCommands(TestServer &server);

    static bool isOpen(const QString &command);
    bool handle(Connection &connection, const QString &command, const QJsonObject &json);

    // A new single-use registration code (20 letters and digits).
    QString newRegistrationCode();
    void addRegistrationCode(const QString &code) { m_registrationCodes.insert(code); }
    bool isRegistrationCode(const QString &code) const { return m_registrationCodes.contains(code); }
    // Letters and digits from the CSPRNG.
    static QString randomCode(int length);

private:
    void checkRegistrationCode(Connection &connection, const QJsonObject &json);
    void registerUser(Connection &connection, const QJsonObject &json);
    void passwordResetRequest(Connection &connection, const QJsonObject &json);
    void passwordReset(Connection &connection, const QJsonObject &json);

    TestServer &m_server;
    QSet<QString> m_registrationCodes;
    QHash<QString, int> m_resetCodes; // code -> user id
};

} // namespace TestSupport
