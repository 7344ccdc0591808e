#include "ContactList.h"
#include "JsonObjectPointerType.h"
#include "LogMasking.h"
#include "Parameters.h"
#include "TestRunner.h"
#include "WSClient.h"
#include "ZK_Crypt.h"
#include "ZK_Group.h"

#include <QCryptographicHash>
#include <QtTest>

#include <functional>

using Action = std::function<void(WSClient &)>;
Q_DECLARE_METATYPE(Action)

namespace {

// The password hashes as the server knows them, computed independently:
// Hash1 = SHA-256(password + salt), Hash2 = SHA-512(password + Hash1).
QByteArray hash1(const QByteArray &password)
{
    return QCryptographicHash::hash(password + "vrn52ht8gzuebw1kxo", QCryptographicHash::Sha256);
}

QByteArray hash2Hex(const QByteArray &password)
{
    return QCryptographicHash::hash(password + hash1(password), QCryptographicHash::Sha512).toHex();
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

} // namespace

class TestWSClientCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvelTest"));
        QCoreApplication::setApplicationName(QStringLiteral("commands"));
        qRegisterMetaType<QJsonObject *>();
    }

    void init()
    {
        QuorvelSettings::Parameters::getInstance()->setId(42);
        QuorvelSettings::Parameters::getInstance()->setPrivateKey("-----BEGIN RSA PRIVATE KEY-----\nabc\n");
    }

    void frames_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("frame");

        const QString emptyHash = QString::fromLatin1(hash2Hex(QByteArray()));
        const QString pwHash = QString::fromLatin1(hash2Hex("pw"));

        // Sign-in and account.
        QTest::newRow("getContactList carries the id as a number")
            << Action([](WSClient &c) { c.getContactList(); })
            << QStringLiteral(R"(getContactList={"id":42})");
        QTest::newRow("getUnreaded") << Action([](WSClient &c) { c.getUnreaded(); })
                                     << QStringLiteral("getUnread={}");
        QTest::newRow("sendLogin with an empty password")
            << Action([](WSClient &c) { c.sendLogin(QStringLiteral("bob"), QString()); })
            << QStringLiteral(R"(login={"login":"bob","pass":"%1"})").arg(emptyHash);
        QTest::newRow("sendRelogin has pass only")
            << Action([](WSClient &c) { c.sendRelogin(QStringLiteral("pw")); })
            << QStringLiteral(R"(login={"pass":"%1"})").arg(pwHash);
        QTest::newRow("sendFakeRelogin")
            << Action([](WSClient &c) { c.sendFakeRelogin(); }) << QStringLiteral("login={}");
        QTest::newRow("proceedLogout carries the id as text")
            << Action([](WSClient &c) { c.proceedLogout(); }) << QStringLiteral(R"(logout={"id":"42"})");
        QTest::newRow("passwordResetRequest")
            << Action([](WSClient &c) { c.passwordResetRequest(QStringLiteral("a@b.c")); })
            << QStringLiteral(R"(passwordResetRequest={"email":"a@b.c"})");
        QTest::newRow("passwordReset")
            << Action([](WSClient &c) { c.passwordReset(QStringLiteral("123"), QStringLiteral("pw")); })
            << QStringLiteral(R"(passwordReset={"code":"123","password":"%1"})").arg(pwHash);
        QTest::newRow("checkRegistrationCode")
            << Action([](WSClient &c) { c.checkRegistrationCode(QStringLiteral("xyz")); })
            << QStringLiteral(R"(checkRegistrationCode={"code":"xyz"})");
        QTest::newRow("doRegistration")
            << Action([](WSClient &c) {
                   c.doRegistration(QStringLiteral("Боб"), QStringLiteral("bob"), QStringLiteral("pw"),
                                    QStringLiteral("c1"));
               })
            << QStringLiteral(R"(registerUser={"code":"c1","login":"bob","name":"Боб","pass":"%1"})")
                   .arg(pwHash);
        QTest::newRow("getSessionList")
            << Action([](WSClient &c) { c.getSessionList(); }) << QStringLiteral("get_session_list={}");
        QTest::newRow("terminateSession")
            << Action([](WSClient &c) { c.terminateSession(QJsonArray {QStringLiteral("s1")}); })
            << QStringLiteral(R"(terminate_session={"session_list":["s1"]})");
        QTest::newRow("requestUserSearchCode") << Action([](WSClient &c) { c.requestUserSearchCode(); })
                                               << QStringLiteral("getNewUserSearchCode={}");
        QTest::newRow("trySendInvite in Russian")
            << Action([](WSClient &c) { c.trySendInvite(QStringLiteral("a@b.c"), 1); })
            << QStringLiteral(R"(create_admin_invite={"email":"a@b.c","language":"RU"})");
        QTest::newRow("trySendInvite in German goes as EN")
            << Action([](WSClient &c) { c.trySendInvite(QStringLiteral("a@b.c"), 2); })
            << QStringLiteral(R"(create_admin_invite={"email":"a@b.c","language":"EN"})");
        QTest::newRow("saveAccountSettings with one password sends the name") << Action([](WSClient &c) {
            c.saveAccountSettings(QStringLiteral("N"), QStringLiteral("old"), QString());
        }) << QStringLiteral(R"(saveAccountProps={"name":"N"})");
        QTest::newRow("changeBlockPassword") << Action([](WSClient &c) {
            c.changeBlockPassword(QStringLiteral("pw"), QString());
        }) << QStringLiteral(R"(changeBlockPassword={"blockPass":"%1","hash2":"%2"})").arg(emptyHash, pwHash);
        QTest::newRow("savePublicInfo") << Action([](WSClient &c) {
            c.savePublicInfo(QJsonObject {{QStringLiteral("a"), 1}});
        }) << QStringLiteral(R"(savePublicInfo={"info":{"a":1}})");

        // Contacts and groups.
        QTest::newRow("contactDelete") << Action([](WSClient &c) { c.contactDelete(7); })
                                       << QStringLiteral(R"(contactDelete={"contact_id":7})");
        QTest::newRow("createGroup") << Action([](WSClient &c) { c.createGroup(QStringLiteral("g")); })
                                     << QStringLiteral(R"(createGroup={"name":"g"})");
        QTest::newRow("updateGroup") << Action([](WSClient &c) { c.updateGroup(3, QStringLiteral("g")); })
                                     << QStringLiteral(R"(updateGroup={"groupId":3,"name":"g"})");
        QTest::newRow("deleteGroup") << Action([](WSClient &c) { c.deleteGroup(3); })
                                     << QStringLiteral(R"(deleteGroup={"groupId":3})");
        QTest::newRow("moveUserToGroup") << Action([](WSClient &c) { c.moveUserToGroup(7, 3); })
                                         << QStringLiteral(R"(moveUserToGroup={"groupId":3,"userId":7})");
        QTest::newRow("search") << Action([](WSClient &c) { c.search(QStringLiteral("al")); })
                                << QStringLiteral(R"(search={"text":"al"})");
        QTest::newRow("getContactFromServer") << Action([](WSClient &c) { c.getContactFromServer(9); })
                                              << QStringLiteral(R"(getContact={"contact_id":9})");
        QTest::newRow("addContact sends a JSON boolean")
            << Action([](WSClient &c) { c.addContact(9, false); })
            << QStringLiteral(R"(contactAdd={"contact_id":9,"open_after":false,"type":"user"})");
        QTest::newRow("userSubscribeRequest") << Action([](WSClient &c) { c.userSubscribeRequest(5); })
                                              << QStringLiteral(R"(subscribeRequest={"to":5})");
        QTest::newRow("userSubscribeAccept") << Action([](WSClient &c) { c.userSubscribeAccept(5); })
                                             << QStringLiteral(R"(subscribeAccept={"to":5})");
        QTest::newRow("userSubscribeCancel") << Action([](WSClient &c) { c.userSubscribeCancel(5); })
                                             << QStringLiteral(R"(subscribeCancel={"to":5})");

        // Dialogs.
        QTest::newRow("loadHistory without an oldest id")
            << Action([](WSClient &c) { c.loadHistory(5, QString()); })
            << QStringLiteral(R"(historyLoad={"count":10,"user_id":5})");
        QTest::newRow("loadHistory with an oldest id as text")
            << Action([](WSClient &c) { c.loadHistory(5, QStringLiteral("120")); })
            << QStringLiteral(R"(historyLoad={"count":10,"msg_id":"120","user_id":5})");
        QTest::newRow("sendMessage")
            << Action([](WSClient &c) { c.sendMessage(5, QStringLiteral("QUJD"), 2); })
            << QStringLiteral(
                   R"(sendMsg={"crypted":1,"key_version":2,"msg":"QUJD","test":"test","to":5,"type":"test"})");
        QTest::newRow("sendSDMessage")
            << Action([](WSClient &c) { c.sendSDMessage(5, QStringLiteral("m"), 30, 2); })
            << QStringLiteral(R"(sendSDMsg={"crypted":1,"key_version":2,"msg":"m","sdt":30,"to":5})");
        QTest::newRow("showSDMessage") << Action([](WSClient &c) { c.showSDMessage(5, 11); })
                                       << QStringLiteral(R"(showSDMsg={"msg_id":11,"to":5})");
        QTest::newRow("removeDialogMessageById")
            << Action([](WSClient &c) { c.removeDialogMessageById(5, 11); })
            << QStringLiteral(R"(removeDialogMsgById={"msg_id":11,"to":5})");
        QTest::newRow("sendDialogFile") << Action([](WSClient &c) {
            c.sendDialogFile(5, QJsonObject {{QStringLiteral("f"), 1}}, 3);
        }) << QStringLiteral(R"(dialogFileSend={"crypted":1,"info":{"f":1},"key_version":3,"to":5})");
        QTest::newRow("dialogFileUploadStart cuts the id at a zero byte") << Action([](WSClient &c) {
            c.dialogFileUploadStart(5, QStringLiteral("a.txt"), QByteArray("id1\0tail", 8));
        }) << QStringLiteral(R"(dialogFileUploadStart={"filesend_id":"id1","fn":"a.txt","to":5})");
        QTest::newRow("sendReaded keeps the list order") << Action([](WSClient &c) {
            c.sendReaded(5, {3, 1, 2});
        }) << QStringLiteral(R"(sendReaded={"msg_ids":[3,1,2],"user_id":5})");
        QTest::newRow("sendReaded with no ids") << Action([](WSClient &c) { c.sendReaded(5, {}); })
                                                << QStringLiteral(R"(sendReaded={"msg_ids":[],"user_id":5})");
        QTest::newRow("deleteHistory") << Action([](WSClient &c) { c.deleteHistory(5); })
                                       << QStringLiteral(R"(deleteHistory={"user_id":5})");
        QTest::newRow("requestDialogGK") << Action([](WSClient &c) { c.requestDialogGK(5); })
                                         << QStringLiteral(R"(requestDialogGKs={"user_id":5})");
        QTest::newRow("sendDialogGKToUser formats the date")
            << Action([](WSClient &c) {
                   QHash<int, CLDeclarations::GKData> keys;
                   keys.insert(1, {utc(2024, 1, 2, 3, 4, 5), true, "K1"});
                   keys.insert(3, {utc(2024, 2, 3, 4, 5, 6), true, "K3"});
                   c.sendDialogGKToUser(5, keys);
               })
            << QStringLiteral(
                   R"(sendGKtoUser={"to":5,"u_keys":{"1":{"date":"2024-01-02 03:04:05","key":"K1"},"3":{"date":"2024-02-03 04:05:06","key":"K3"}}})");
        QTest::newRow("sendDialogGKToUser with no keys")
            << Action([](WSClient &c) { c.sendDialogGKToUser(5, {}); })
            << QStringLiteral(R"(sendGKtoUser={"to":5,"u_keys":{}})");

        // Group chats.
        QTest::newRow("saveChat without an icon")
            << Action([](WSClient &c) { c.saveChat(8, QStringLiteral("c"), QByteArray(), {}); })
            << QStringLiteral(R"(chatSave={"chat_id":8,"chat_name":"c","users":{}})");
        QTest::newRow("saveChat with members and an icon")
            << Action([](WSClient &c) {
                   ZK_Group first(4, QStringLiteral("a"));
                   ZK_Group second(6, QStringLiteral("b"));
                   QMap<ZKModelAbstract *, QByteArray> keys;
                   keys.insert(&first, "W4");
                   keys.insert(&second, "W6");
                   c.saveChat(8, QStringLiteral("c"), "icon", keys);
               })
            << QStringLiteral(
                   R"(chatSave={"chat_id":8,"chat_name":"c","info":{"chat_icon":"icon"},"users":{"4":{"key":"W4"},"6":{"key":"W6"}}})");
        QTest::newRow("sendChatMessage")
            << Action([](WSClient &c) { c.sendChatMessage(8, QStringLiteral("m"), 4); })
            << QStringLiteral(R"(chatSendMsg={"chat_id":8,"crypted":1,"key_version":4,"msg":"m"})");
        QTest::newRow("loadChatHistory")
            << Action([](WSClient &c) { c.loadChatHistory(8, QStringLiteral("9")); })
            << QStringLiteral(R"(historyChatLoad={"chat_id":8,"count":10,"msg_id":"9"})");
        QTest::newRow("clearChat") << Action([](WSClient &c) { c.clearChat(8); })
                                   << QStringLiteral(R"(clearChatHistory={"chat_id":8})");
        QTest::newRow("removeChat") << Action([](WSClient &c) { c.removeChat(8); })
                                    << QStringLiteral(R"(removeChatById={"chat_id":8})");
        QTest::newRow("removeChatMsgById") << Action([](WSClient &c) { c.removeChatMsgById(8, 2); })
                                           << QStringLiteral(R"(removeChatMsgById={"chat_id":8,"msg_id":2})");
        QTest::newRow("chatFileUploadStart")
            << Action([](WSClient &c) { c.chatFileUploadStart(8, QStringLiteral("f"), "id"); })
            << QStringLiteral(R"(chatFileUploadStart={"chat_id":8,"file_name":"f","filesend_id":"id"})");
        QTest::newRow("sendChatFile")
            << Action([](WSClient &c) { c.sendChatFile(8, QJsonObject(), 1); })
            << QStringLiteral(R"(chatFileSend={"chat_id":8,"crypted":1,"info":{},"key_version":1})");
        QTest::newRow("sendReadedChat") << Action([](WSClient &c) { c.sendReadedChat(8, {5}); })
                                        << QStringLiteral(R"(sendReadedChat={"chat_id":8,"msg_ids":[5]})");
        QTest::newRow("requestChatGK") << Action([](WSClient &c) { c.requestChatGK(8); })
                                       << QStringLiteral(R"(requestChatGKs={"chat_id":8})");
        QTest::newRow("sendChatGKToUser sends seconds as text") << Action([](WSClient &c) {
            QHash<int, CLDeclarations::GKData> keys;
            keys.insert(2, {utc(1970, 1, 1, 0, 1, 40), true, "K2"});
            c.sendChatGKToUser(8, 5, keys);
        }) << QStringLiteral(R"(chatSendGK={"chat_id":8,"to":5,"u_keys":{"2":{"date":"100","key":"K2"}}})");

        // Key requests.
        QTest::newRow("saveUserKeys encodes the blob")
            << Action([](WSClient &c) { c.saveUserKeys("PUB", QByteArray("\x01\x02\x03", 3)); })
            << QStringLiteral(R"(saveUserKeys={"private_key_aes_hash1":"AQID","public_key":"PUB"})");
        QTest::newRow("getChatKey") << Action([](WSClient &c) { c.getChatKey(8, 1); })
                                    << QStringLiteral(R"(getChatKey={"action_id":1,"chat_id":8})");
        QTest::newRow("getGroupKey") << Action([](WSClient &c) { c.getGroupKey(5, 2); })
                                     << QStringLiteral(R"(getGroupKey={"action_id":2,"user_id":5})");
        QTest::newRow("getPublicKey") << Action([](WSClient &c) { c.getPublicKey(5, 3); })
                                      << QStringLiteral(R"(getPublicKey={"action_id":3,"user_id":5})");
        QTest::newRow("getPublicKeys keeps the order") << Action([](WSClient &c) {
            c.getPublicKeys({9, 4}, 4);
        }) << QStringLiteral(R"(keys.public_key.fetch={"action_id":4,"user_ids":[9,4]})");
        QTest::newRow("newGroupKey") << Action([](WSClient &c) {
            c.newGroupKey(5, "MY", "THEIR");
        }) << QStringLiteral(R"(saveGroupKey={"my_group_key":"MY","user_group_key":"THEIR","user_id":5})");

        // Files and calls.
        QTest::newRow("getFilesFromChat without a filter")
            << Action([](WSClient &c) { c.getFilesFromChat(8); })
            << QStringLiteral(R"(file_storage.file.search={"chat_id":8})");
        QTest::newRow("getFilesFromChat with a filter") << Action([](WSClient &c) {
            c.getFilesFromChat(8, QJsonObject {{QStringLiteral("name"), QStringLiteral("x")}});
        }) << QStringLiteral(R"(file_storage.file.search={"chat_id":8,"filter":{"name":"x"}})");
        QTest::newRow("getFilesFromDialog with an empty filter")
            << Action([](WSClient &c) { c.getFilesFromDialog(5, QJsonObject()); })
            << QStringLiteral(R"(file_storage.file.search={"contact_id":5})");
        QTest::newRow("getFilesList")
            << Action([](WSClient &c) { c.getFilesList(); }) << QStringLiteral("listFiles={}");
        QTest::newRow("deleteFileFromServer") << Action([](WSClient &c) { c.deleteFileFromServer(3); })
                                              << QStringLiteral(R"(deleteFile={"file_id":3})");
        QTest::newRow("requestCall without a streamer session")
            << Action([](WSClient &c) { c.requestCall(5, QString()); })
            << QStringLiteral(R"(callInvite={"to":5})");
        QTest::newRow("requestCall with a streamer session")
            << Action([](WSClient &c) { c.requestCall(5, QStringLiteral("s")); })
            << QStringLiteral(R"(callInvite={"stream_session":"s","to":5})");
        QTest::newRow("callAccept") << Action([](WSClient &c) {
            c.callAccept(QStringLiteral("i"), QString());
        }) << QStringLiteral(R"(callAccept={"request":"i"})");
        QTest::newRow("callReject") << Action([](WSClient &c) { c.callReject(QStringLiteral("i")); })
                                    << QStringLiteral(R"(callReject={"request":"i"})");
        QTest::newRow("callSdpV2 offer") << Action([](WSClient &c) {
            c.callSdpV2(QStringLiteral("i"), QStringLiteral("d"), QStringLiteral("offer"),
                        QStringLiteral("k"));
        }) << QStringLiteral(R"(callSdp={"data":"d","invite_id":"i","type":"offer"})");
        QTest::newRow("callSdpV2 pub_key") << Action([](WSClient &c) {
            c.callSdpV2(QStringLiteral("i"), QStringLiteral("d"), QStringLiteral("pub_key"),
                        QStringLiteral("k"));
        }) << QStringLiteral(R"(callSdp={"data":"d","invite_id":"i","pub_key":"k","type":"pub_key"})");
        QTest::newRow("callSdpV2 call_key") << Action([](WSClient &c) {
            c.callSdpV2(QStringLiteral("i"), QStringLiteral("d"), QStringLiteral("call_key"),
                        QStringLiteral("k"));
        }) << QStringLiteral(R"(callSdp={"call_key":"k","data":"d","invite_id":"i","type":"call_key"})");
        QTest::newRow("initChatCallInvite sends an empty streamer id")
            << Action([](WSClient &c) { c.initChatCallInvite(8); })
            << QStringLiteral(R"(chatCall.Ring={"chat_id":8,"media_streamer_id":""})");
    }

    void frames()
    {
        QFETCH(Action, action);
        QFETCH(QString, frame);
        WSClient client;
        QStringList frames;
        client.setFrameSink([&frames](const QString &f) { frames.append(f); });
        action(client);
        QCOMPARE(frames, QStringList {frame});
    }

    void loginKeepsHash1ForTheSession()
    {
        WSClient client;
        client.setFrameSink([](const QString &) {});
        client.sendLogin(QStringLiteral("bob"), QString());
        QCOMPARE(QuorvelSettings::Parameters::getInstance()->getPasswordHash1(), hash1(QByteArray()));
    }

    void passwordChangeSendsTheKeyUnderTheNewHash()
    {
        auto *parameters = QuorvelSettings::Parameters::getInstance();
        parameters->setPasswordHash1(hash1("old"));
        WSClient client;
        QStringList frames;
        client.setFrameSink([&frames](const QString &f) { frames.append(f); });
        client.saveAccountSettings(QStringLiteral("N"), QStringLiteral("old"), QStringLiteral("new"));
        QCOMPARE(frames.size(), 1);
        QVERIFY(frames.first().startsWith(QLatin1String("saveAccountProps=")));
        const QJsonObject sent
            = QJsonDocument::fromJson(frames.first().mid(int(strlen("saveAccountProps="))).toUtf8()).object();
        QCOMPARE(sent.value(QLatin1String("name")).toString(), QStringLiteral("N"));
        QCOMPARE(sent.value(QLatin1String("oldpass")).toString(), QString::fromLatin1(hash2Hex("old")));
        QCOMPARE(sent.value(QLatin1String("hash2")).toString(), QString::fromLatin1(hash2Hex("new")));
        const QByteArray blob
            = QByteArray::fromBase64(sent.value(QLatin1String("priv_enc")).toString().toLatin1());
        QCOMPARE(ZK_Crypt::decrypt(blob, hash1("new")), parameters->getPrivateKey());
        // Hash1 changes only when the server confirms.
        QCOMPARE(parameters->getPasswordHash1(), hash1("old"));
        client.onTextMessageReceived(QStringLiteral(R"({"command":"account_props","status":"saved"})"));
        QCOMPARE(parameters->getPasswordHash1(), hash1("new"));
    }

    // Without a private key the server's stored key would be overwritten with nothing.
    void passwordChangeWithoutPrivateKeyIsRefused()
    {
        auto *parameters = QuorvelSettings::Parameters::getInstance();
        parameters->clearPrivateKey();
        parameters->setPasswordHash1(hash1("old"));
        WSClient client;
        QStringList frames;
        client.setFrameSink([&frames](const QString &f) { frames.append(f); });
        QString reportedStatus;
        connect(&client, &WSClient::accountSettingsChangeResult, this,
                [&reportedStatus](QJsonObject *message) {
                    reportedStatus = message->value(QLatin1String("status")).toString();
                });
        client.saveAccountSettings(QStringLiteral("N"), QStringLiteral("old"), QStringLiteral("new"));
        QVERIFY(frames.isEmpty());
        QCOMPARE(reportedStatus, QStringLiteral("priv_enc_is_empty"));
        client.onTextMessageReceived(QStringLiteral(R"({"command":"account_props","status":"saved"})"));
        QCOMPARE(parameters->getPasswordHash1(), hash1("old"));
    }

    void logTextMasksSecrets_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("top level") << QByteArray(R"({"login":"bob","pass":"S1"})")
                                   << QByteArray(R"({"login":"bob","pass":"***"})");
        QTest::newRow("inside a request payload")
            << QByteArray(R"({"actionId":3,"payload":{"password":"S1","name":"n"}})")
            << QByteArray(R"({"actionId":3,"payload":{"name":"n","password":"***"}})");
        QTest::newRow("inside an array") << QByteArray(R"({"list":[{"priv_key":"S1"},{"code":5}]})")
                                         << QByteArray(R"({"list":[{"priv_key":"***"},{"code":"***"}]})");
        QTest::newRow("every secret key")
            << QByteArray(
                   R"({"oldpass":1,"hash2":1,"blockPass":1,"priv_enc":1,"private_key_aes_hash1":1,"session":1})")
            << QByteArray(
                   R"({"blockPass":"***","hash2":"***","oldpass":"***","priv_enc":"***","private_key_aes_hash1":"***","session":"***"})");
        QTest::newRow("public keys stay") << QByteArray(R"({"public_key":"P","my_group_key":"G"})")
                                          << QByteArray(R"({"my_group_key":"G","public_key":"P"})");
    }

    void logTextMasksSecrets()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, logged);
        QCOMPARE(LogMasking::masked(QJsonDocument::fromJson(json)), QString::fromUtf8(logged));
    }

    void logTextOfHugeMessagesIsCut()
    {
        const QJsonObject big {{QStringLiteral("msg"), QString(100000, QLatin1Char('x'))},
                               {QStringLiteral("pass"), QString(100000, QLatin1Char('s'))}};
        const QString text = LogMasking::masked(big);
        QVERIFY(text.size() < 5000);
        QVERIFY(!text.contains(QLatin1String("sss")));
    }

    void nothingIsSentWithoutSocket()
    {
        WSClient client;
        client.getContactList();
        // Not awaiting the contact list: other messages are still dispatched.
        QSignalSpy spy(&client, &WSClient::messageReceived);
        client.onTextMessageReceived(QStringLiteral(R"({"command":"newmsg"})"));
        QCOMPARE(spy.count(), 1);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestWSClientCommands)
#include "tst_wsclient_commands.moc"
