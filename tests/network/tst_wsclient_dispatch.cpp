#include "ContactList.h"
#include "Json.h"
#include "Parameters.h"
#include "SearchList.h"
#include "Settings.h"
#include "TestRunner.h"
#include "WSClient.h"
#include "ZKBaseChat.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QFile>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QtTest>

Q_DECLARE_METATYPE(QMetaMethod)

namespace {

QString frame(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QByteArray dispatchHash1(const QByteArray &password)
{
    return ZK_Crypt::Hash1(password);
}

// The private key blob as the server stores it: Base64 of the encrypted
// blob of the key text under the password's Hash1.
QString storedKey(const QByteArray &keyText, const QByteArray &password)
{
    return QString::fromLatin1(
        ZK_Crypt::encrypt(keyText, dispatchHash1(password), ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
            .toBase64());
}

const QByteArray kKeyText = "-----BEGIN RSA PRIVATE KEY-----\nMIIfake\n-----END RSA PRIVATE KEY-----\n";

QByteArray peerPublicKey()
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/crypto/data/test-only-rsa4096-a.pub-pkcs1.pem"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test key");
    return file.readAll();
}

} // namespace

// Receives a dispatched message by either signal form and keeps a copy.
class Catcher : public QObject
{
    Q_OBJECT

public:
    int count = 0;
    QJsonObject last;

Q_SIGNALS:
    void byPointer(QJsonObject *message);
    void byReference(const QJsonObject &message);

public:
    Catcher()
    {
        connect(this, &Catcher::byPointer, this, [this](QJsonObject *m) { record(*m); });
        connect(this, &Catcher::byReference, this, [this](const QJsonObject &m) { record(m); });
    }

private:
    void record(const QJsonObject &m)
    {
        ++count;
        last = m;
    }
};

class TestWSClientDispatch : public QObject
{
    Q_OBJECT

    QuorvelSettings::Parameters *m_parameters = nullptr;
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<WSClient> m_client;
    QStringList m_frames;

    void feed(const QString &text) { m_client->onTextMessageReceived(text); }
    void feed(const QJsonObject &object) { feed(frame(object)); }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvelTest"));
        QCoreApplication::setApplicationName(QStringLiteral("dispatch"));
        m_parameters = QuorvelSettings::Parameters::getInstance();
    }

    void init()
    {
        m_parameters->setLoggedIn(false);
        m_parameters->clearPrivateKey();
        m_parameters->setId(0);
        m_store = std::make_unique<ContactList>();
        m_client = std::make_unique<WSClient>(nullptr, nullptr, nullptr, m_store.get());
        m_frames.clear();
        m_client->setFrameSink([this](const QString &f) { m_frames.append(f); });
    }

    void cleanup()
    {
        m_client.reset();
        m_store.reset();
    }

    void emittingCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QMetaMethod>("signal");

        const auto row = [](const char *command, void (WSClient::*signal)(QJsonObject *)) {
            QTest::newRow(command) << QString::fromLatin1(command) << QMetaMethod::fromSignal(signal);
        };
        const auto rowRef = [](const char *command, void (WSClient::*signal)(const QJsonObject &)) {
            QTest::newRow(command) << QString::fromLatin1(command) << QMetaMethod::fromSignal(signal);
        };
        row("readed_msg", &WSClient::readed_msg);
        row("history_recv", &WSClient::historyReceived);
        row("history_deleted", &WSClient::historyDeleted);
        row("newmsg", &WSClient::messageReceived);
        row("newmsg_sd", &WSClient::messageSDReceived);
        row("newmsg_sd_text", &WSClient::showSDtext);
        row("msg_sd_started", &WSClient::messageSDStarted);
        row("remove_dialog_msg_by_id", &WSClient::removeDialogMsgById);
        row("chat.messages.wasRead", &WSClient::messagesRead);
        row("call_invite_id", &WSClient::call_invite_id);
        row("call_busy", &WSClient::call_busy);
        row("call_offline", &WSClient::call_offline);
        row("call_invite", &WSClient::call_invite);
        row("call_accept", &WSClient::call_accept);
        row("call_sdp", &WSClient::call_sdp);
        row("call_reject", &WSClient::call_reject);
        row("call_recall", &WSClient::call_recall);
        row("missing_call", &WSClient::missing_call);
        row("dialog_file_uploading", &WSClient::dialog_file_upload_started);
        row("dialog_file_sent", &WSClient::dialog_file_sent);
        row("representative_request", &WSClient::representative_request);
        row("representative_accept", &WSClient::representative_accept);
        row("representative_reject", &WSClient::representative_reject);
        row("representative_timeout", &WSClient::representative_reject);
        row("status", &WSClient::status);
        row("contact_sent", &WSClient::contact_sent);
        row("contact_delete", &WSClient::contact_delete);
        row("contact_update", &WSClient::getContactResult);
        row("call_rezezuduzurer_ok", &WSClient::rezezuduzurer_ok);
        row("call_connection_established", &WSClient::connection_established);
        row("create_group", &WSClient::create_group);
        row("update_group", &WSClient::update_group);
        row("delete_group", &WSClient::delete_group);
        row("move_user_to_group", &WSClient::move_user_to_group);
        row("move_company_to_group", &WSClient::move_company_to_group);
        row("subscribe_request", &WSClient::subscribe_request);
        row("subscribe_accepted", &WSClient::subscribe_accepted);
        row("subscribe_canceled", &WSClient::subscribe_canceled);
        row("group_key", &WSClient::group_key);
        row("group_key_absent", &WSClient::group_key_absent);
        row("server_groups_info", &WSClient::server_groups_info);
        row("server_group_names", &WSClient::server_group_names);
        row("dialog_gk_request", &WSClient::dialog_gk_request);
        row("public_key", &WSClient::user_public_key);
        row("keys.public_key.fetch", &WSClient::user_public_keys);
        row("gk_sent", &WSClient::gk_sent);
        row("account_props", &WSClient::accountSettingsChangeResult);
        row("invite_user_exists", &WSClient::invite_user_exists);
        row("invite_sended", &WSClient::invite_sended);
        row("chat_update", &WSClient::chat_update);
        row("chat_msg", &WSClient::chat_message);
        row("history_chat_recv", &WSClient::history_chat_recv);
        row("chat_removed", &WSClient::chat_removed);
        row("chat_history_cleared", &WSClient::chat_history_cleared);
        row("chat_file_uploading", &WSClient::chat_file_upload_started);
        row("chat_file_sent", &WSClient::chat_file_sent);
        row("remove_chat_msg_by_id", &WSClient::remove_chat_msg_by_id);
        row("chat_gk_request", &WSClient::chat_gk_request);
        row("chat_gk_sent", &WSClient::chat_gk_sent);
        row("chat_call_invite", &WSClient::chat_call_invite);
        row("listFiles", &WSClient::init_files_list);
        row("deteleFile", &WSClient::deleteFileResult);
        row("deleteFile", &WSClient::deleteFileResult);
        rowRef("change_block_password", &WSClient::change_block_password);
        rowRef("changeBlockPassword", &WSClient::change_block_password);
        rowRef("get_session_list", &WSClient::onSessionList);
        rowRef("terminate_session", &WSClient::onTerminateSession);
        rowRef("getNewUserSearchCode", &WSClient::onUserSearchCode);
        rowRef("create_admin_invite", &WSClient::onSendInvite);
        row("chatCall.Notification.Ringing", &WSClient::chatCallRinging);
        row("chatCall.Notification.UserAnswered", &WSClient::chatCallUserAnswered);
        row("chatCall.Notification.Payload", &WSClient::chatCallPayload);
        row("chatCall.GetState", &WSClient::chatCallState);
        row("chatCall.GetP2PStates", &WSClient::chatCallP2pStates);
        row("chatCall.Notification.Finished", &WSClient::chat_call_finished);
        row("chatCall.Notification.UserHangUp", &WSClient::chatCallUserHangedUp);
        row("file_storage.file.search", &WSClient::chat_files_found);
    }

    void emittingCommands()
    {
        QFETCH(QString, command);
        QFETCH(QMetaMethod, signal);
        Catcher catcher;
        const QMetaMethod target = signal.parameterType(0) == QMetaType::QJsonObject
            ? QMetaMethod::fromSignal(&Catcher::byReference)
            : QMetaMethod::fromSignal(&Catcher::byPointer);
        QVERIFY(connect(m_client.get(), signal, &catcher, target));
        QSignalSpy responses(m_client.get(), &WSClient::response);

        const QJsonObject message {{QStringLiteral("command"), command},
                                   {QStringLiteral("payload"), QJsonObject {{QStringLiteral("n"), 7}}},
                                   {QStringLiteral("action_id"), 3}};
        feed(message);
        QCOMPARE(catcher.count, 1);
        QCOMPARE(catcher.last, message);
        QCOMPARE(responses.count(), 0);
        QVERIFY(m_frames.isEmpty());
    }

    void unknownCommandsGoToResponse_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("request-layer reply")
            << QStringLiteral(R"({"command":"getNode","actionId":4,"status":"ok"})");
        QTest::newRow("command as a number") << QStringLiteral(R"({"command":5})");
        QTest::newRow("login in other letter case") << QStringLiteral(R"({"command":"Login","status":"ok"})");
        QTest::newRow("command as an object") << QStringLiteral(R"({"command":{"a":1}})");
    }

    void unknownCommandsGoToResponse()
    {
        QFETCH(QString, message);
        QSignalSpy responses(m_client.get(), &WSClient::response);
        QSignalSpy logins(m_client.get(), &WSClient::login);
        QSignalSpy critical(m_client.get(), &WSClient::criticalError);
        feed(message);
        QCOMPARE(responses.count(), 1);
        QCOMPARE(responses.first().first().toJsonObject(),
                 QJsonDocument::fromJson(message.toUtf8()).object());
        QCOMPARE(logins.count(), 0);
        QCOMPARE(critical.count(), 0);
    }

    void protocolErrors_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << QStringLiteral("hello") << QStringLiteral("Ошибка протокола");
        QTest::newRow("empty") << QString() << QStringLiteral("Ошибка протокола");
        QTest::newRow("top-level array")
            << QStringLiteral(R"([{"command":"newmsg"}])") << QStringLiteral("Ошибка протокола, нет команды");
        QTest::newRow("no command") << QStringLiteral(R"({"cmd":"newmsg"})")
                                    << QStringLiteral("Ошибка протокола, нет команды");
        QTest::newRow("unsupported protocol")
            << QStringLiteral(R"({"command":"unsupported_protocol_version"})")
            << QStringLiteral("Неподдерживаемая версия протокола");
        QTest::newRow("deep nesting")
            << QString(QStringLiteral("[").repeated(100000)) << QStringLiteral("Ошибка протокола");
        QTest::newRow("truncated") << QStringLiteral(R"({"command":"newmsg","msg":"abc)")
                                   << QStringLiteral("Ошибка протокола");
    }

    void protocolErrors()
    {
        QFETCH(QString, message);
        QFETCH(QString, error);
        m_parameters->setLoggedIn(true);
        QSignalSpy critical(m_client.get(), &WSClient::criticalError);
        QSignalSpy responses(m_client.get(), &WSClient::response);
        feed(message);
        QCOMPARE(critical.count(), 1);
        QCOMPARE(critical.first().first().toString(), error);
        QCOMPARE(responses.count(), 0);
        // The link was stopped.
        QVERIFY(!m_parameters->isLoggedIn());
    }

    void listInvitesIsConsumed()
    {
        QSignalSpy responses(m_client.get(), &WSClient::response);
        feed(QStringLiteral(R"({"command":"list_invites","actionId":2})"));
        QCOMPARE(responses.count(), 0);
        QVERIFY(m_frames.isEmpty());
    }

    void contactListGate()
    {
        m_parameters->setId(1);
        m_client->getContactList();
        QSignalSpy messages(m_client.get(), &WSClient::messageReceived);
        QSignalSpy responses(m_client.get(), &WSClient::response);
        feed(QStringLiteral(R"({"command":"newmsg"})"));
        feed(QStringLiteral(R"({"command":"getNode","actionId":1})"));
        QCOMPARE(messages.count(), 0);
        QCOMPARE(responses.count(), 0);

        // Held, not dropped: handed on in order once the list is applied.
        bool listAppliedFirst = false;
        connect(m_client.get(), &WSClient::messageReceived, this,
                [this, &listAppliedFirst] { listAppliedFirst = m_store->findUserById(2) != nullptr; });
        feed(QStringLiteral(
            R"({"command":"contact_list","users":[{"id":1,"name":"Me"},{"id":2,"name":"Ann"}]})"));
        disconnect(m_client.get(), &WSClient::messageReceived, this, nullptr);
        QCOMPARE(m_frames.last(), QStringLiteral("getUnread={}"));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(responses.count(), 1);
        QVERIFY(listAppliedFirst);
        feed(QStringLiteral(R"({"command":"newmsg"})"));
        QCOMPARE(messages.count(), 2);
    }

    // A stopped link must not keep dropping everything until a contact list comes.
    void stopEndsTheContactListWait()
    {
        m_client->getContactList();
        m_client->stop();
        QSignalSpy messages(m_client.get(), &WSClient::messageReceived);
        feed(QStringLiteral(R"({"command":"newmsg"})"));
        QCOMPARE(messages.count(), 1);
    }

    void unsupportedProtocolPassesTheGate()
    {
        m_client->getContactList();
        QSignalSpy critical(m_client.get(), &WSClient::criticalError);
        feed(QStringLiteral(R"({"command":"unsupported_protocol_version"})"));
        QCOMPARE(critical.count(), 1);
    }

    void authSendsServerInfoRequest()
    {
        QSignalSpy auth(m_client.get(), &WSClient::auth);
        feed(QStringLiteral(R"({"command":"auth","uup_id":"17","code":"locked"})"));
        QCOMPARE(m_parameters->getId(), 17);
        QCOMPARE(m_frames, QStringList {QStringLiteral("getServerInfo={}")});
        QCOMPARE(auth.count(), 1);
        QCOMPARE(auth.first().first().toString(), QStringLiteral("locked"));
    }

    void authIgnoredWhileLoggingOut()
    {
        m_parameters->setId(5);
        m_client->proceedLogout();
        m_frames.clear();
        QSignalSpy auth(m_client.get(), &WSClient::auth);
        feed(QStringLiteral(R"({"command":"auth","uup_id":9})"));
        QCOMPARE(auth.count(), 0);
        QVERIFY(m_frames.isEmpty());
        QCOMPARE(m_parameters->getId(), 5);

        QSignalSpy logout(m_client.get(), &WSClient::logout);
        m_parameters->setPrivateKey(kKeyText);
        m_parameters->setPasswordHash1(dispatchHash1("pw"));
        feed(QStringLiteral(R"({"command":"logout"})"));
        QCOMPARE(logout.count(), 1);
        QCOMPARE(m_parameters->getId(), 0);
        QVERIFY(m_parameters->getPrivateKey().isEmpty());
        QVERIFY(m_parameters->getPasswordHash1().isEmpty());
        feed(QStringLiteral(R"({"command":"auth","uup_id":9})"));
        QCOMPARE(auth.count(), 1);
    }

    void changeSessionForgetsTheSession()
    {
        auto *settings = QuorvelSettings::Settings::getInstance();
        settings->setCurrentServer(QStringLiteral("wss://example"));
        settings->setSession(QStringLiteral("abc"));
        settings->setSessionOTC(QStringLiteral("otc"));
        QSignalSpy critical(m_client.get(), &WSClient::criticalError);
        feed(QStringLiteral(R"({"command":"change_session"})"));
        QCOMPARE(critical.count(), 1);
        QCOMPARE(critical.first().first().toString(),
                 QStringLiteral("Ваша сессия скомпроментирована. Пожалуйста, переподключитесь."));
        QVERIFY(settings->session().isEmpty());
        QVERIFY(settings->sessionOTC().isEmpty());
    }

    void authFailedEndsTheSignIn()
    {
        m_parameters->setPasswordHash1(dispatchHash1("pw"));
        m_parameters->setPrivateKey(kKeyText);
        m_parameters->setLoggedIn(true);
        QSignalSpy errors(m_client.get(), &WSClient::authError);
        feed(QStringLiteral(R"({"command":"auth_failed"})"));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Неправильный логин или пароль"));
        QVERIFY(m_parameters->getPasswordHash1().isEmpty());
        QVERIFY(m_parameters->getPrivateKey().isEmpty());
        QVERIFY(!m_parameters->isLoggedIn());
    }

    // Keys decoded in a session do not outlive it.
    void sessionEndForgetsDecodedKeys_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("loggedInBefore");
        QTest::newRow("logout") << QStringLiteral(R"({"command":"logout"})") << true;
        QTest::newRow("auth failed") << QStringLiteral(R"({"command":"auth_failed"})") << true;
        QTest::newRow("login error") << QStringLiteral(
            R"({"command":"login","status":"error","error":"Blocked"})")
                                     << true;
        QTest::newRow("another account signs in")
            << QStringLiteral(R"({"command":"login","status":"ok","id":8,"priv_key":"%1"})")
                   .arg(storedKey(kKeyText, "pw"))
            << false;
    }
    void sessionEndForgetsDecodedKeys()
    {
        QFETCH(QString, reply);
        QFETCH(bool, loggedInBefore);
        m_parameters->setPasswordHash1(dispatchHash1("pw"));
        m_parameters->setLoggedIn(loggedInBefore);
        QVERIFY(!ZK_Crypt::RSA_Encrypt(QByteArray(32, 'k'), peerPublicKey()).isEmpty());
        QVERIFY(ZK_Crypt::decodedKeyCount() > 0);
        feed(reply);
        QCOMPARE(ZK_Crypt::decodedKeyCount(), 0);
    }

    void notAuthorizedReportsLater()
    {
        m_parameters->setPasswordHash1(dispatchHash1("pw"));
        QSignalSpy checks(m_client.get(), &WSClient::checkPasswordError);
        feed(QStringLiteral(R"({"command":"not_authorized"})"));
        QVERIFY(m_parameters->getPasswordHash1().isEmpty());
        QCOMPARE(checks.count(), 0);
        QVERIFY(checks.wait(QuorvelTest::kEventWait));
        QCOMPARE(checks.count(), 1);
    }

    void loginReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("loggedInBefore");
        QTest::addColumn<int>("logins");
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<int>("successes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<bool>("loggedInAfter");
        QTest::addColumn<bool>("keyKept");

        const QString key = storedKey(kKeyText, "pw");
        const QString wrongKey = storedKey(kKeyText, "other");
        const QStringList contactList {QStringLiteral(R"(getContactList={"id":7})")};
        QTest::newRow("ok with a key")
            << QStringLiteral(R"({"command":"login","status":"ok","id":7,"priv_key":"%1"})").arg(key) << false
            << 1 << false << 0 << QString() << contactList << true << true;
        QTest::newRow("ok, id as text, admin true")
            << QStringLiteral(R"({"command":"login","status":"ok","id":"7","admin":true,"priv_key":"%1"})")
                   .arg(key)
            << false << 1 << true << 0 << QString() << contactList << true << true;
        QTest::newRow("admin as the string TRUE")
            << QStringLiteral(R"({"command":"login","status":"ok","id":7,"admin":"TRUE","priv_key":"%1"})")
                   .arg(key)
            << false << 1 << true << 0 << QString() << contactList << true << true;
        QTest::newRow("admin as the number 1")
            << QStringLiteral(R"({"command":"login","status":"ok","id":7,"admin":1,"priv_key":"%1"})")
                   .arg(key)
            << false << 1 << false << 0 << QString() << contactList << true << true;
        QTest::newRow("admin null")
            << QStringLiteral(R"({"command":"login","status":"ok","id":7,"admin":null,"priv_key":"%1"})")
                   .arg(key)
            << false << 1 << false << 0 << QString() << contactList << true << true;
        QTest::newRow("key does not open")
            << QStringLiteral(R"({"command":"login","status":"ok","id":7,"priv_key":"%1"})").arg(wrongKey)
            << false << 1 << false << 0 << QStringLiteral("Ошибка расшифровки приватного ключа.")
            << QStringList() << false << false;
        QTest::newRow("key is not Base64")
            << QStringLiteral(R"({"command":"login","status":"ok","id":7,"priv_key":"%%%"})") << false << 1
            << false << 0 << QStringLiteral("Ошибка расшифровки приватного ключа.") << QStringList() << false
            << false;
        QTest::newRow("re-login while logged in")
            << QStringLiteral(R"({"command":"login","status":"ok","id":7,"priv_key":"%1"})").arg(wrongKey)
            << true << 1 << false << 1 << QString() << QStringList() << true << true;
        QTest::newRow("error status")
            << QStringLiteral(R"({"command":"login","status":"error","error":"Blocked"})") << true << 0
            << false << 0 << QString() << QStringList() << false << false;
    }

    void loginReply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, loggedInBefore);
        QFETCH(int, logins);
        QFETCH(bool, isAdmin);
        QFETCH(int, successes);
        QFETCH(QString, error);
        QFETCH(QStringList, frames);
        QFETCH(bool, loggedInAfter);
        QFETCH(bool, keyKept);

        const QByteArray previousKey = "previous session key";
        m_parameters->setPasswordHash1(dispatchHash1("pw"));
        m_parameters->setLoggedIn(loggedInBefore);
        m_parameters->setPrivateKey(loggedInBefore ? previousKey : QByteArray());
        QSignalSpy loginSpy(m_client.get(), &WSClient::login);
        QSignalSpy successSpy(m_client.get(), &WSClient::loginSuccess);
        QSignalSpy authErrors(m_client.get(), &WSClient::authError);

        feed(reply);
        QCOMPARE(loginSpy.count(), logins);
        if (logins)
            QCOMPARE(loginSpy.first().first().toBool(), isAdmin);
        QCOMPARE(successSpy.count(), successes);
        QCOMPARE(authErrors.count(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty())
            QCOMPARE(authErrors.first().first().toString(), error);
        // The contact list is asked for once the contact keys are read (off
        // the window's thread).
        QTRY_COMPARE(m_frames, frames);
        QCOMPARE(m_parameters->isLoggedIn(), loggedInAfter);
        if (keyKept)
            QCOMPARE(m_parameters->getPrivateKey(), loggedInBefore ? previousKey : kKeyText);
        else
            QVERIFY(m_parameters->getPrivateKey().isEmpty());
    }

    void loginErrorShowsServerText()
    {
        QSignalSpy critical(m_client.get(), &WSClient::criticalError);
        feed(QStringLiteral(R"({"command":"login","status":"error","error":"Blocked"})"));
        QCOMPARE(critical.count(), 1);
        QCOMPARE(critical.first().first().toString(), QStringLiteral("Blocked"));
        feed(QStringLiteral(R"({"command":"login","status":"maybe"})"));
        QCOMPARE(critical.last().first().toString(), QStringLiteral("Неожиданное значение статуса: maybe"));
    }

    void loginWithoutKeyMakesAndSavesAPair()
    {
        m_parameters->setPasswordHash1(dispatchHash1("pw"));
        feed(QStringLiteral(R"({"command":"login","status":"ok","id":7})"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_frames.isEmpty(), 120000);
        QCOMPARE(m_frames.size(), 1);
        QVERIFY(m_frames.first().startsWith(QLatin1String("saveUserKeys=")));
        const QJsonObject sent
            = QJsonDocument::fromJson(m_frames.first().mid(int(strlen("saveUserKeys="))).toUtf8()).object();
        QVERIFY(sent.value(QLatin1String("public_key")).toString().contains(QLatin1String("PUBLIC KEY")));
        const QString stored = sent.value(QLatin1String("private_key_aes_hash1")).toString();

        // The server hands the blob back; once it opens the contact list is asked for.
        m_frames.clear();
        feed(QJsonObject {{QStringLiteral("command"), QStringLiteral("save_user_keys")},
                          {QStringLiteral("private_key_aes_hash1"), stored}});
        QCOMPARE(m_frames, QStringList {QStringLiteral(R"(getContactList={"id":7})")});
        QVERIFY(m_parameters->getPrivateKey().contains("PRIVATE KEY"));
    }

    void keyPairFailureEndsTheSignIn()
    {
        // No password hash in the session: the crypto service refuses to make a pair.
        m_parameters->clearPasswordHash1();
        QSignalSpy errors(m_client.get(), &WSClient::authError);
        feed(QStringLiteral(R"({"command":"login","status":"ok","id":7})"));
        QVERIFY(errors.wait(QuorvelTest::kEventWait));
        QVERIFY(!m_parameters->isLoggedIn());
        QVERIFY(m_frames.isEmpty());
    }

    void saveUserKeysThatDoNotOpen()
    {
        m_parameters->setPasswordHash1(dispatchHash1("pw"));
        m_parameters->setLoggedIn(true);
        QSignalSpy errors(m_client.get(), &WSClient::authError);
        feed(QJsonObject {{QStringLiteral("command"), QStringLiteral("save_user_keys")},
                          {QStringLiteral("private_key_aes_hash1"), storedKey(kKeyText, "other")}});
        QCOMPARE(errors.count(), 1);
        QVERIFY(m_frames.isEmpty());
        QVERIFY(!m_parameters->isLoggedIn());
    }

    void contactListFillsTheStore()
    {
        m_parameters->setId(1);
        feed(QStringLiteral(
            R"({"command":"contact_list","groups":[{"id":3,"name":"Work"}],"users":[{"id":1,"name":"Me"},{"id":2,"name":"Ann","group_id":3},{"id":1,"name":"Me again"}],"chats":[{"id":10,"name":"  "},{"id":11},{"id":12,"name":"Team"}]})"));
        QCOMPARE(m_frames, QStringList {QStringLiteral("getUnread={}")});
        QVERIFY(m_store->findUserById(2));
        QVERIFY(m_store->ownRecord());
        QCOMPARE(m_store->ownRecord()->name(), QStringLiteral("Me"));
        QVERIFY(!m_store->findChatById(10));
        QVERIFY(!m_store->findChatById(11));
        QVERIFY(m_store->findChatById(12));
        QVERIFY(m_store->isMyId(1));
    }

    void unreadCounts()
    {
        m_parameters->setId(12);
        feed(QStringLiteral(
            R"({"command":"contact_list","users":[{"id":12,"name":"Me"},{"id":5,"name":"Ann"}],"chats":[{"id":12,"name":"Team"}]})"));
        QSignalSpy total(m_client.get(), &WSClient::setUnreadCount);
        QSignalSpy received(m_client.get(), &WSClient::contactListReceived);
        feed(QStringLiteral(
            R"({"command":"unreaded","info":{"user":{"12":3,"x":2,"5":"1"},"chat":{"12":"4"}}})"));
        QCOMPARE(total.count(), 1);
        // Chat 12 counts although the user's own id is 12 too.
        QCOMPARE(total.first().first().toInt(), 5);
        QCOMPARE(received.count(), 1);
        QCOMPARE(m_store->findUserById(5)->unreadCount(), 1);
        QCOMPARE(m_store->findChatById(12)->unreadCount(), 4);
        QCOMPARE(m_store->findUserById(12)->unreadCount(), 0);
    }

    // Counts of 2^31-1 were taken as sent and overflowed the sum: a count is
    // at most Json::kMaxCount, and larger ones are no counts.
    void unreadCountsDoNotOverflow()
    {
        m_parameters->setId(1);
        feed(QStringLiteral(
            R"({"command":"contact_list","users":[{"id":5,"name":"Ann"}],"chats":[{"id":6,"name":"Team"}]})"));
        QSignalSpy total(m_client.get(), &WSClient::setUnreadCount);
        feed(QStringLiteral(R"({"command":"unreaded","info":{"user":{"5":1000000},"chat":{"6":1000000}}})"));
        QCOMPARE(total.last().first().toInt(), 2 * QuorvelCommon::Json::kMaxCount);
        feed(QStringLiteral(
            R"({"command":"unreaded","info":{"user":{"5":2147483647},"chat":{"6":2147483647}}})"));
        QCOMPARE(total.last().first().toInt(), 2 * QuorvelCommon::Json::kMaxCount);
        QCOMPARE(m_store->findUserById(5)->unreadCount(), QuorvelCommon::Json::kMaxCount);
        QCOMPARE(m_store->findChatById(6)->unreadCount(), QuorvelCommon::Json::kMaxCount);
    }

    void unreadUpdated_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("chat");
        QTest::newRow("user") << QStringLiteral(
            R"({"command":"unread_updated","type":"user","id":5,"count":3})")
                              << 3 << 0;
        QTest::newRow("chat") << QStringLiteral(
            R"({"command":"unread_updated","type":"chat","id":6,"count":2})")
                              << 1 << 2;
        QTest::newRow("count as its digits")
            << QStringLiteral(R"({"command":"unread_updated","type":"user","id":5,"count":"3"})") << 3 << 0;
        QTest::newRow("a negative count is none")
            << QStringLiteral(R"({"command":"unread_updated","type":"user","id":5,"count":-3})") << 1 << 0;
        QTest::newRow("2^31-1 is no count")
            << QStringLiteral(R"({"command":"unread_updated","type":"user","id":5,"count":2147483647})") << 1
            << 0;
        QTest::newRow("unknown type")
            << QStringLiteral(R"({"command":"unread_updated","type":"x","id":5,"count":3})") << 1 << 0;
        QTest::newRow("unknown id") << QStringLiteral(
            R"({"command":"unread_updated","type":"user","id":99,"count":3})")
                                    << 1 << 0;
    }

    void unreadUpdated()
    {
        QFETCH(QString, message);
        QFETCH(int, user);
        QFETCH(int, chat);
        m_parameters->setId(1);
        feed(QStringLiteral(
            R"({"command":"contact_list","users":[{"id":5,"name":"Ann"}],"chats":[{"id":6,"name":"Team"}]})"));
        m_store->findUserById(5)->setUnreadCount(1);
        QSignalSpy sums(m_store.get(), &ContactList::sgUpdateUnread);
        feed(message);
        QCOMPARE(m_store->findUserById(5)->unreadCount(), user);
        QCOMPARE(m_store->findChatById(6)->unreadCount(), chat);
    }

    void searchResultsReachTheReceiver()
    {
        m_parameters->setId(1);
        feed(QStringLiteral(
            R"({"command":"contact_list","users":[{"id":1,"name":"Me","auth":"authed"},{"id":5,"name":"Ann","auth":"authed"}]})"));
        int known = -1;
        int others = -1;
        connect(m_client.get(), &WSClient::searchResult, this, [&known, &others](const SearchList &list) {
            known = list.users.size();
            others = list.items.size();
        });
        feed(QStringLiteral(
            R"({"command":"search","search_results":[{"id":5,"name":"Ann"},{"id":9,"name":"Bob"},{"id":1,"name":"Me"}]})"));
        QCOMPARE(known, 1);
        QCOMPARE(others, 1);
    }

    void serverInfo_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QJsonObject>("ice");
        QTest::newRow("without ice servers")
            << QStringLiteral(R"({"command":"server_info","config":{"MAX_FILE_SIZE":5}})") << QJsonObject();
        QTest::newRow("with ice servers")
            << QStringLiteral(
                   R"({"command":"server_info","config":{"MAX_FILE_SIZE":5,"iceServers":[{"urls":"x"}]}})")
            << QJsonDocument::fromJson(R"({"iceServers":[{"urls":"x"}]})").object();
    }

    void serverInfo()
    {
        QFETCH(QString, message);
        QFETCH(QJsonObject, ice);
        QSignalSpy iceSpy(m_client.get(), &WSClient::setIceServers);
        QSignalSpy updater(m_client.get(), &WSClient::startUpdater);
        feed(message);
        QCOMPARE(m_parameters->getMaxFileSize(), 5);
        QCOMPARE(iceSpy.count(), 1);
        QCOMPARE(iceSpy.first().first().toJsonObject(), ice);
        QCOMPARE(updater.count(), 1);
    }

    void registrationAndReset()
    {
        QSignalSpy accepted(m_client.get(), &WSClient::registrationCodeAccepted);
        QSignalSpy rejected(m_client.get(), &WSClient::registrationCodeRejected);
        feed(QStringLiteral(R"({"command":"check_registration_code","status":"ok","code":"C1"})"));
        feed(QStringLiteral(R"({"command":"check_registration_code","status":"OK","code":"C1"})"));
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(accepted.first().first().toString(), QStringLiteral("C1"));
        QCOMPARE(rejected.count(), 1);

        QSignalSpy success(m_client.get(), &WSClient::registrationSuccess);
        QSignalSpy failed(m_client.get(), &WSClient::registrationFailed);
        feed(QStringLiteral(R"({"command":"regist_user","errors":[]})"));
        feed(QStringLiteral(R"({"command":"regist_user","errors":{"login":"x","email":"y"}})"));
        QCOMPARE(success.count(), 1);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toStringList(),
                 (QStringList {QStringLiteral("email"), QStringLiteral("login")}));

        QSignalSpy resetRequest(m_client.get(), &WSClient::passwordResetRequestResult);
        QSignalSpy reset(m_client.get(), &WSClient::passwordResetResult);
        feed(QStringLiteral(R"({"command":"password_reset_requested","status":"success"})"));
        feed(QStringLiteral(R"({"command":"password_reseted","status":"failed"})"));
        QCOMPARE(resetRequest.first().first().toBool(), true);
        QCOMPARE(reset.first().first().toBool(), false);
    }

    // Hostile values in every member a handler reads: nothing crashes and no
    // protocol error is raised for a well-formed object.
    void hostileMembersDoNotCrash_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *command :
             {"change_session", "auth_failed", "auth", "logout", "login", "contact_list", "unreaded",
              "unread_updated", "search", "save_user_keys", "account_props", "server_info",
              "check_registration_code", "regist_user", "password_reset_requested", "password_reseted",
              "group_key", "public_key", "keys.public_key.fetch"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }

    void hostileMembersDoNotCrash()
    {
        QFETCH(QString, command);
        m_parameters->setPasswordHash1(dispatchHash1("pw"));
        const QJsonArray nested {QJsonArray {QJsonObject {{QStringLiteral("a"), QJsonArray {1}}}}};
        const QList<QJsonValue> hostile {QJsonValue(nested), QJsonValue(1e300), QJsonValue(-2147483649.0),
                                         QJsonValue(QStringLiteral("\u0000\uFFFF")),
                                         QJsonValue(QJsonValue::Null)};
        const QStringList keys {QStringLiteral("status"),
                                QStringLiteral("id"),
                                QStringLiteral("uup_id"),
                                QStringLiteral("code"),
                                QStringLiteral("priv_key"),
                                QStringLiteral("admin"),
                                QStringLiteral("users"),
                                QStringLiteral("groups"),
                                QStringLiteral("chats"),
                                QStringLiteral("info"),
                                QStringLiteral("type"),
                                QStringLiteral("count"),
                                QStringLiteral("config"),
                                QStringLiteral("errors"),
                                QStringLiteral("error"),
                                QStringLiteral("search_results"),
                                QStringLiteral("private_key_aes_hash1"),
                                QStringLiteral("group_keys"),
                                QStringLiteral("payload"),
                                QStringLiteral("user_id"),
                                QStringLiteral("action_id")};
        for (const QJsonValue &value : hostile) {
            QJsonObject message {{QStringLiteral("command"), command}};
            for (const QString &key : keys)
                message.insert(key, value);
            feed(message);
            feed(QJsonObject {
                {QStringLiteral("command"), command},
                {QStringLiteral("users"), QJsonArray {value, value}},
                {QStringLiteral("chats"), QJsonArray {value}},
                {QStringLiteral("info"),
                 QJsonObject {{QStringLiteral("user"), QJsonObject {{QStringLiteral("1"), value}}},
                              {QStringLiteral("chat"), QJsonObject {{QStringLiteral("1"), value}}}}}});
        }
        QVERIFY(true);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestWSClientDispatch)
#include "tst_wsclient_dispatch.moc"
