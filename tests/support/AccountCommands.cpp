/*
 * Answers the account commands that come before sign-in, replying on the connection itself with
 * m_server.send(). handle() picks the method by command name, and two containers carry state from
 * one command to the next: registration codes wait in a set until registerUser() uses one up, and
 * reset codes map to a user id from passwordResetRequest() until passwordReset() succeeds. The
 * accounts themselves are kept by the server's Organisation.
 */
#include "AccountCommands.h"

#include "Connection.h"
#include "PeerCrypto.h"
#include "TestServer.h"
#include "support_logging.h"

#include <QRegularExpression>

namespace TestSupport {

namespace {

// 57 characters: I, O, l, 0 and 1 are left out. randomCode() derives its byte limit from this
// size, so the string may change as long as it holds 1 to 256 characters.
const QString kCodeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");

// The password must arrive as 128 hex digits, the text form of 64 bytes; shorter text or other
// letters do not match.
bool isPasswordText(const QString &text)
{
    static const QRegularExpression kHash2(QStringLiteral("^[0-9a-fA-F]{128}$"));
    return kHash2.match(text).hasMatch();
}

} // namespace

AccountCommands::AccountCommands(TestServer &server)
    : m_server(server)
{
}

// Lists the same commands as handle(), so the two have to be kept in step.
bool AccountCommands::isOpen(const QString &command)
{
    return command == QLatin1String("checkRegistrationCode") || command == QLatin1String("registerUser")
        || command == QLatin1String("passwordResetRequest") || command == QLatin1String("passwordReset");
}

// The result tells whether the command belongs here, not whether it succeeded: a refused
// registration returns true as well.
bool AccountCommands::handle(Connection &connection, const QString &command, const QJsonObject &json)
{
    if (command == QLatin1String("checkRegistrationCode"))
        checkRegistrationCode(connection, json);
    else if (command == QLatin1String("registerUser"))
        registerUser(connection, json);
    else if (command == QLatin1String("passwordResetRequest"))
        passwordResetRequest(connection, json);
    else if (command == QLatin1String("passwordReset"))
        passwordReset(connection, json);
    else
        return false;
    return true;
}

QString AccountCommands::randomCode(int length)
{
    // Rejection sampling keeps every letter equally likely.
    const int limit = 256 - 256 % kCodeAlphabet.size();
    QString code;
    while (code.size() < length) {
        // With 57 letters the limit is 228: byte 60 gives index 3, 'D', while byte 230 is dropped.
        // Dropped bytes can leave the code short, so the outer loop draws again.
        for (const char byte : PeerCrypto::randomBytes(length)) {
            const int value = static_cast<unsigned char>(byte);
            if (value < limit && code.size() < length)
                code.append(kCodeAlphabet.at(value % kCodeAlphabet.size()));
        }
    }
    return code;
}

QString AccountCommands::newRegistrationCode()
{
    const QString code = randomCode(20);
    m_registrationCodes.insert(code);
    return code;
}

// Checking does not use the code up; it stays valid for the registerUser() that follows.
void AccountCommands::checkRegistrationCode(Connection &connection, const QJsonObject &json)
{
    const QString code = json.value("code").toString();
    if (!m_registrationCodes.contains(code)) {
        m_server.send(connection, {{"command", "check_registration_code"}, {"status", "error"}});
        return;
    }
    m_server.send(connection, {{"command", "check_registration_code"}, {"status", "ok"}, {"code", code}});
}

void AccountCommands::registerUser(Connection &connection, const QJsonObject &json)
{
    Organisation &organisation = m_server.organisation();
    const QString code = json.value("code").toString();
    const QString login = json.value("login").toString().trimmed();
    const QString name = json.value("name").toString().trimmed();
    const QString pass = json.value("pass").toString();
    // Problems are collected before the reply, so one answer can name several fields; an empty
    // object means the user was registered.
    QJsonObject errors;
    if (!m_registrationCodes.contains(code))
        errors.insert("invited_by", "invalid");
    // An empty login is reported as "exists" too.
    if (login.isEmpty() || organisation.userByLogin(login))
        errors.insert("login", "exists");
    if (name.isEmpty())
        errors.insert("name", "empty");
    if (!isPasswordText(pass))
        errors.insert("password", "empty");
    // The code is spent only on success, so a form refused for its login can be sent again with
    // the same code.
    if (errors.isEmpty()) {
        m_registrationCodes.remove(code);
        const int id = organisation.addUser(login, name, pass);
        qCInfo(lcTestServer) << "registered user" << id << login;
    }
    m_server.send(connection, {{"command", "regist_user"}, {"errors", errors}});
}

void AccountCommands::passwordResetRequest(Connection &connection, const QJsonObject &json)
{
    const QString email = json.value("email").toString().trimmed();
    const UserRecord *user = email.isEmpty() ? nullptr : m_server.organisation().userByEmail(email);
    if (!user) {
        m_server.send(connection, {{"command", "password_reset_requested"}, {"status", "error"}});
        return;
    }
    const QString code = randomCode(8);
    m_resetCodes.insert(code, user->id);
    emit m_server.passwordResetCodeSent(user->email, code);
    m_server.send(connection, {{"command", "password_reset_requested"}, {"status", "success"}});
}

void AccountCommands::passwordReset(Connection &connection, const QJsonObject &json)
{
    const QString code = json.value("code").toString().trimmed();
    const QString password = json.value("password").toString();
    // An unknown code gives 0, which the test below treats as no user. resetPassword() runs only
    // once code and password have passed, and a failed attempt leaves the code usable.
    const int userId = m_resetCodes.value(code);
    if (userId == 0 || !isPasswordText(password)
        || !m_server.organisation().resetPassword(userId, password)) {
        m_server.send(connection, {{"command", "password_reseted"}, {"status", "error"}});
        return;
    }
    m_resetCodes.remove(code);
    m_server.send(connection, {{"command", "password_reseted"}, {"status", "success"}});
}

} // namespace TestSupport
