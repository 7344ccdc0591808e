// A group chat end to end: alice's real pane on the process-wide services,
// bob and carol as further clients, all against our server over verified TLS.
// Set QUORVEL_SCREENSHOTS to a folder to keep pictures of the pane.
#include "ChatModel.h"
#include "ChatView.h"
#include "ChatWidget.h"
#include "ContactList.h"
#include "FixtureEditor.h"
#include "GroupChatFixture.h"
#include "GroupChatRig.h"
#include "GroupPaneWiring.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "RecordText.h"
#include "Settings.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TestServer.h"
#include "WSClient.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QInputMethodEvent>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QtTest>

using namespace TestSupport;

namespace {

const QByteArray kKey1(32, '\x31');
const QByteArray kKey2(32, '\x32');

QJsonObject groupFixture()
{
    return FixtureEditor(GroupChatFixture::withCarolInChat100())
        .withChatKeys(100, {{1, kKey1}, {2, kKey2}})
        .fixture();
}

QString textOf(const QJsonObject &message, const ZKBaseChat *chat)
{
    const QByteArray key = chat->groupKey(message.value("key_version").toInt());
    if (key.isEmpty())
        return QString();
    return QString::fromUtf8(
        ZK_Crypt::decrypt(QByteArray::fromBase64(message.value("msg").toString().toLatin1()), key));
}

QString history(const ChatModel *model)
{
    return GroupChatSteps::records(model).join('\n');
}

// The button of the key-request row, once the row is on screen.
QLabel *sendKeysButton(QWidget *pane)
{
    for (QLabel *button : pane->findChildren<QLabel *>(QStringLiteral("acceptButton")))
        if (button->text() == QStringLiteral("Отправить ключи") && button->isVisible())
            return button;
    return nullptr;
}

void keepPicture(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name);
}

} // namespace

class GroupChatEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;

    bool signIn(WSClient *client, const QString &login)
    {
        return GroupChatSteps::signIn(client, m_server->address(), login);
    }

    bool fetchChatKeys(ZK_Crypt *crypt, ZK_Chat *chat)
    {
        return GroupChatSteps::fetchChatKeys(crypt, chat, this);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // alice's program as an older client has it: the chat's texts go
        // under the newest version the server holds, and a member who lacks
        // it gets it handed over.
        ZK_Crypt::getInstance()->setVouching(false);
        TestKeys::prepare(3);
    }

    void conversation()
    {
        QString error;
        m_server = TestServer::started(groupFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        // carol has no copy of the newest version.
        m_server->organisation().editChat(100)->keys[2].copies.remove(3);

        WSClient *aliceLink = WSClient::getInstance();
        QVERIFY(signIn(aliceLink, "alice"));
        ZK_Chat *aliceChat = ContactList::getInstance()->findChatById(100);
        QVERIFY(aliceChat);
        GroupChatRig bob("bob"), carol("carol");
        QVERIFY(signIn(bob.client.get(), "bob"));
        QVERIFY(signIn(carol.client.get(), "carol"));
        ZK_Chat *bobChat = bob.contacts->findChatById(100);
        ZK_Chat *carolChat = carol.contacts->findChatById(100);
        QVERIFY(fetchChatKeys(bob.crypt.get(), bobChat));
        QVERIFY(fetchChatKeys(carol.crypt.get(), carolChat));
        QVERIFY(carolChat->groupKey(2).isEmpty());

        // A pane opened before the keys: the notice.
        bool seen = true;
        auto pane = std::make_unique<ChatWidget>(aliceChat);
        GroupPaneWiring::wire(pane.get(), aliceLink, &seen);
        pane->resize(760, 560);
        pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
        QCOMPARE(pane->findChild<ZKTextEdit *>("text_field")->placeholderText(),
                 QStringLiteral("Идёт запрос ключа у владельца чата"));
        keepPicture(pane.get(), "group_notice.png");
        QVERIFY(fetchChatKeys(ZK_Crypt::getInstance(), aliceChat));
        QVERIFY(pane->findChild<QWidget *>("messanger_footer")->isEnabled());

        // alice types, Return; bob decrypts.
        QList<QJsonObject> bobMessages;
        connect(bob.client.get(), &WSClient::chat_message, this,
                [&bobMessages](QJsonObject *m) { bobMessages << *m; });
        QList<QJsonObject> carolMessages;
        connect(carol.client.get(), &WSClient::chat_message, this,
                [&carolMessages](QJsonObject *m) { carolMessages << *m; });
        auto *editor = pane->findChild<ZKTextEdit *>("text_field");
        editor->setFocus();
        // QTest types Latin-1 only: the Cyrillic text goes in as input-method text.
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("Привет, команда!"));
        QCoreApplication::sendEvent(editor, &typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(bobMessages.size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(bobMessages.first().value("key_version").toInt(), 2);
        QCOMPARE(textOf(bobMessages.first(), bobChat), QStringLiteral("Привет, команда!"));

        // bob's reply shows decrypted in her pane.
        bob.client->sendChatMessage(
            100,
            QString::fromLatin1(ZK_Crypt::encrypt(QStringLiteral("Привет, Алиса").toUtf8(),
                                                  bobChat->lastGroupKey(), ZK_Crypt::AES256,
                                                  ZK_Crypt::PaddingPKCS7)
                                    .toBase64()),
            bobChat->maxKeyVersion());
        QTRY_VERIFY_WITH_TIMEOUT(history(pane->model()).contains(QStringLiteral("Привет, Алиса")),
                                 QuorvelTest::kEventWait);
        QVERIFY(history(pane->model()).contains(QStringLiteral("Привет, команда!")));
        keepPicture(pane.get(), "group_messages.png");
        pane->openChatInfo();
        QTest::qWait(200); // the layout settles
        keepPicture(pane.get(), "group_info.png");
        pane->closeChatInfo();

        // The settings menu.
        QTest::mouseClick(pane->findChild<QWidget *>("btn_combo_box"), Qt::LeftButton);
        QTRY_VERIFY(pane->settingsMenu()->isVisible());
        keepPicture(pane->settingsMenu(), "group_menu.png");
        pane->settingsMenu()->hide();

        // A fresh pane shows both from history.
        pane.reset();
        pane = std::make_unique<ChatWidget>(aliceChat);
        GroupPaneWiring::wire(pane.get(), aliceLink, &seen);
        pane->resize(760, 560);
        pane->show();
        QTRY_VERIFY_WITH_TIMEOUT(history(pane->model()).contains(QStringLiteral("Привет, Алиса")),
                                 QuorvelTest::kEventWait);
        QVERIFY(history(pane->model()).contains(QStringLiteral("Привет, команда!")));

        // carol cannot read version 2, asks; alice sends the keys; carol reads.
        QTRY_VERIFY(!carolMessages.isEmpty());
        QVERIFY(textOf(carolMessages.first(), carolChat).isEmpty());
        carol.client->requestChatGK(100);
        QTRY_VERIFY_WITH_TIMEOUT(sendKeysButton(pane.get()), QuorvelTest::kEventWait);
        QLabel *send = sendKeysButton(pane.get());
        keepPicture(pane.get(), "group_key_request.png");
        QSignalSpy carolGotKeys(carol.client.get(), &WSClient::chat_gk_sent);
        QTest::mouseClick(send, Qt::LeftButton);
        QVERIFY(carolGotKeys.wait(QuorvelTest::kEventWait));
        QVERIFY(fetchChatKeys(carol.crypt.get(), carolChat));
        QCOMPARE(textOf(carolMessages.first(), carolChat), QStringLiteral("Привет, команда!"));

        pane.reset();
        aliceLink->stop();
        m_server.reset();
    }
};

QUORVEL_TEST_MAIN(GroupChatEndToEnd)
#include "tst_e2e_group_chat.moc"
