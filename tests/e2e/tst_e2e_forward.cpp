// Forwarding over the wire: alice forwards a text bob wrote her to carol's
// dialog and to the team chat, chosen in the forward dialog by the keyboard
// alone. Both get a new text, marked with bob as its author, under a key of
// alice's own; bob's chat, whose only key the server made and nobody vouched
// for, gets nothing, and alice is told why.

#include "ChatWidget.h"
#include "FixtureEditor.h"
#include "ForwardDialog.h"
#include "HistoryCursor.h"
#include "LookGrab.h"
#include "PeerCrypto.h"
#include "ScriptedPrompt.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "UserSimpleMessage.h"
#include "VouchingPerson.h"
#include "Wnd_MsgHistory.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace TestSupport;

namespace {

constexpr int kAlice = 1;
constexpr int kBob = 2;
constexpr int kCarol = 3;
constexpr int kTeam = 100; // alice's chat with bob
constexpr int kBobsChat = 101; // bob's chat; alice is made a member

const QString kText = QStringLiteral("Смета готова к обеду");
const QString kForwarded = QStringLiteral("Переслано от Борис:\nСмета готова к обеду");

QJsonObject forwardFixture()
{
    QJsonObject fixture
        = Organisation::readFixtureFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json"));
    // carol is one of alice's contacts too.
    QJsonArray groups = fixture.value("groups").toArray();
    QJsonObject friends = groups.at(0).toObject();
    friends.insert("members", QJsonArray {"bob", "carol"});
    groups.replace(0, friends);
    fixture.insert("groups", groups);
    return FixtureEditor(fixture)
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withKeyPair("carol", TestKeys::pair(2))
        .withChatKeys(kTeam, {{1, QByteArray(32, 't')}})
        .fixture();
}

// The clear text of a sealed one up to its zero byte (a signature may follow).
QString opened(const QString &sealed, const QByteArray &key)
{
    QByteArray clear = PeerCrypto::decryptBlob(QByteArray::fromBase64(sealed.toLatin1()), key);
    const int zero = clear.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? clear : clear.left(zero));
}

// Keys that type text (any letters), one by one.
void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

class TestForwardEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

    // alice's texts of one command and conversation, as the server got them.
    QList<QJsonObject> framesOf(const QString &command, const QString &field, int id)
    {
        QList<QJsonObject> found;
        for (const ReceivedFrame &frame : m_server->framesOf(command))
            if (frame.userId == kAlice && frame.json.value(field).toInt() == id)
                found << frame.json;
        return found;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(3);
        LookGrab::prepare();
    }

    void init()
    {
        QString error;
        m_server = TestServer::started(forwardFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        Organisation &organisation = m_server->organisation();
        organisation.editChat(kBobsChat)->members.append(kAlice);
        QVERIFY(organisation.addChatKey(kBobsChat, QByteArray(32, 'S')) > 0);
    }

    void cleanup()
    {
        m_server.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void forwardedToTwoRefusedWhereNoKeyIsVouched_data()
    {
        QTest::addColumn<bool>("chatOpenedBefore");
        // Its keys held: refused at once, in the summary; not yet: once they come.
        QTest::newRow("bob's chat opened before") << true;
        QTest::newRow("bob's chat never opened") << false;
    }

    void forwardedToTwoRefusedWhereNoKeyIsVouched()
    {
        QFETCH(bool, chatOpenedBefore);
        ScriptedPrompt prompts;
        VouchingPerson alice(QStringLiteral("forward-alice-%1").arg(chatOpenedBefore), true);
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));

        // bob writes to alice (an older client: his text as it goes on the wire).
        SignedInClient bob(QStringLiteral("forward-bob-%1").arg(chatOpenedBefore));
        QVERIFY(bob.signIn(*m_server, "bob", "bob-pass"));
        ZK_User *aliceAtBob = bob.contacts->findUserById(kAlice);
        QVERIFY(SignedInClient::await(
            [&](std::function<void()> done) { bob.crypt->getGroupKey(aliceAtBob, done, this); }));
        if (chatOpenedBefore) {
            QVERIFY(alice.chat(kBobsChat));
            QTRY_VERIFY_WITH_TIMEOUT(
                !alice.client.contacts->findChatById(kBobsChat)->lastGroupKey().isEmpty(),
                QuorvelTest::kEventWait);
        }
        UserMessageWidget *dialog = alice.dialogWith(kBob);
        QVERIFY(dialog);
        bob.client->sendMessage(
            kAlice,
            QString::fromLatin1(ZK_Crypt::encrypt(kText.toUtf8(), aliceAtBob->lastGroupKey(),
                                                  ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
                                    .toBase64()),
            aliceAtBob->maxKeyVersion());
        const BaseMessage *record = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((record = [&]() -> const BaseMessage * {
                                     for (int row = 0; row < dialog->model()->rowCount(); ++row)
                                         for (const BaseMessage *item : dialog->model()->messagesAt(row))
                                             if (item->kind() == BaseMessage::User
                                                 && static_cast<const BaseUserMessage *>(item)->userType()
                                                     == BaseUserMessage::Simple
                                                 && static_cast<const UserSimpleMessage *>(item)->text()
                                                     == kText)
                                                 return item;
                                     return nullptr;
                                 }()),
                                 QuorvelTest::kEventWait);

        // "Переслать" in the message's menu.
        QVERIFY(dialog->view()->cursor()->perform(const_cast<BaseMessage *>(record),
                                                  QAccessibleActionInterface::showMenuAction()));
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = dialog->findChild<QMenu *>(QStringLiteral("customMenu"))) && menu->isVisible());
        QAction *forward = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QCoreApplication::translate("QObject", "Переслать"))
                forward = action;
        QVERIFY(forward);
        forward->trigger();
        menu->close();

        ForwardDialog *chooser = nullptr;
        QTRY_VERIFY((chooser = alice.host()->findChild<ForwardDialog *>()) && chooser->isVisible());
        QTRY_VERIFY(chooser->searchField()->hasFocus());
        QVERIFY(!chooser->forwardButton()->isEnabled());
        // By the keyboard: a search that leaves one conversation, Enter ticks it.
        for (const QString &name :
             {QStringLiteral("Кари"), QStringLiteral("команд"), QStringLiteral("Без Ал")}) {
            chooser->searchField()->clear();
            typeInto(chooser->searchField(), name);
            QCOMPARE(chooser->list()->model()->rowCount(), 1);
            QTest::keyClick(chooser->searchField(), Qt::Key_Return);
        }
        if (chatOpenedBefore)
            LookGrab::grab(chooser, QStringLiteral("forward-dialog"));
        QCOMPARE(chooser->forwardButton()->text(), QStringLiteral("Переслать (3)"));
        // To a screen reader: a named list whose items say they are ticked.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(chooser->list());
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Беседы"));
        QCOMPARE(QAccessible::queryAccessibleInterface(chooser->searchField())->text(QAccessible::Name),
                 QStringLiteral("Поиск беседы"));
        chooser->searchField()->clear();
        QCOMPARE(chooser->chosen().size(), 3);
        QStringList ticked;
        for (int i = 0; i < list->childCount(); ++i)
            if (list->child(i)->state().checkable && list->child(i)->state().checked)
                ticked << list->child(i)->text(QAccessible::Name);
        QCOMPARE(
            ticked,
            (QStringList {QStringLiteral("Карина"), QStringLiteral("Без Алисы"), QStringLiteral("Команда")}));

        m_server->clearFrames();
        // Tab goes through the list to the buttons; Space presses "Переслать".
        chooser->forwardButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chooser->forwardButton(), Qt::Key_Space);

        // Two texts out, each under a key of alice's own for its conversation.
        QList<QJsonObject> toCarol;
        QTRY_VERIFY_WITH_TIMEOUT(!(toCarol = framesOf("sendMsg", "to", kCarol)).isEmpty(),
                                 QuorvelTest::kEventWait);
        ZK_User *carol = alice.client.contacts->findUserById(kCarol);
        QCOMPARE(opened(toCarol.first().value("msg").toString(),
                        carol->groupKey(toCarol.first().value("key_version").toInt())),
                 kForwarded);
        QList<QJsonObject> toTeam;
        QTRY_VERIFY_WITH_TIMEOUT(!(toTeam = framesOf("chatSendMsg", "chat_id", kTeam)).isEmpty(),
                                 QuorvelTest::kEventWait);
        const int version = toTeam.first().value("key_version").toInt();
        ZK_Chat *team = alice.client.contacts->findChatById(kTeam);
        QVERIFY(team->groupKey(version) != QByteArray(32, 't'));
        QCOMPARE(opened(toTeam.first().value("msg").toString(), team->groupKey(version)), kForwarded);

        // Nothing to bob's chat, and alice is told why, naming it.
        QTRY_COMPARE(prompts.titles(), QStringList {QStringLiteral("Пересылка")});
        const QString told = prompts.seen().first().text;
        QVERIFY2(
            told.contains(QStringLiteral("«Без Алисы»: ключ чата выдан сервером, и никто из участников за "
                                         "него не поручился.")),
            qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("Не переслано:\n«Карина»")), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("«Команда»:")), qPrintable(told));
        QVERIFY(framesOf("chatSendMsg", "chat_id", kBobsChat).isEmpty());
        // The conversation alice was in stays in front.
        QCOMPARE(
            alice.host()->dialogPane(alice.host()->findUserIndex(alice.client.contacts->findUserById(kBob))),
            dialog);
    }
};

QUORVEL_TEST_MAIN(TestForwardEndToEnd)
#include "tst_e2e_forward.moc"
