// A server that hands out a key of its own for bob, against alice's real hub
// and panes: the change is shown in the dialog, in the group chat and in the
// lists wherever the key comes from; for a verified bob nothing is wrapped for
// the server's key (the frames the server receives show it) until alice
// accepts the new code; two real clients compare the same code, which a new
// key pair changes; the remembered keys outlive the program, and a store
// that went missing or was damaged warns and trusts nothing silently.

#include "Announcer.h"
#include "ChatEditWidget.h"
#include "ChatInfoWidget.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ChatWidget.h"
#include "ContactChatFlow.h"
#include "ContactKeys.h"
#include "ContactKeysBox.h"
#include "ContactList.h"
#include "ContactListWidget.h"
#include "ContactListWidgetV2.h"
#include "ContactRowSpeech.h"
#include "ContactSelectionWidget.h"
#include "FixtureEditor.h"
#include "HistoryCursor.h"
#include "KeyHandOver.h"
#include "KeyMark.h"
#include "MassMailingWidget.h"
#include "ModelTexts.h"
#include "PeerCrypto.h"
#include "QZKLabel.h"
#include "ScriptedPrompt.h"
#include "SecurityCodePage.h"
#include "SecurityCodeView.h"
#include "SignedInClient.h"
#include "SystemKeyChangeMessage.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "Ui_ChatEditWidget.h"
#include "UserMessageWidget.h"
#include "UserSimpleMessage.h"
#include "VouchingPerson.h"
#include "Wnd_MsgHistory.h"
#include "ZKTextEdit.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace TestSupport;

namespace KeyChangesTest {

constexpr int kAlice = 1;
constexpr int kBob = 2;
constexpr int kTeam = 100;
constexpr int kImpostorPair = 2; // the server's own key pair

QJsonObject keysFixture()
{
    return FixtureEditor(Organisation::readFixtureFile(
                             QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json")))
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(kTeam, {{1, QByteArray(32, 't')}})
        .fixture();
}

QByteArray impostorKey()
{
    return TestKeys::pair(kImpostorPair).publicPem;
}

// One person's program (an older client's: texts neither signed nor checked),
// with what these tests ask of it.
struct Person : VouchingPerson
{
    explicit Person(const QString &name, const QuorvelSettings::OrganisationPolicy &policy = {})
        : VouchingPerson(name, false, policy)
    {
    }

    ZK_User *contact(int id) const { return client.contacts->findUserById(id); }
    ContactKeys *keys() const { return client.crypt->contactKeys(); }

    // The key mark of bob's row in a model of the list panel.
    int listMark(QStandardItemModel *model, int id) const
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QStandardItem *item = model->item(row);
            if (item->data(ContactListWidgetV2::TypeRole).toInt() == ContactListWidgetV2::UserItem
                && item->data(ContactListWidgetV2::IdRole).toInt() == id)
                return item->data(ContactListWidgetV2::KeyMarkRole).toInt();
        }
        return -1;
    }
};

// The key-change rows of a history, as they read.
QStringList keyRowsOf(const ChatModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const BaseMessage *message : model->messagesAt(row)) {
            if (const auto *change = dynamic_cast<const SystemKeyChangeMessage *>(message))
                texts << change->text();
        }
    }
    return texts;
}

// The plain texts and key rows of a history, in the order they show.
QStringList historyOf(const ChatModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const BaseMessage *message : model->messagesAt(row)) {
            if (const auto *change = dynamic_cast<const SystemKeyChangeMessage *>(message))
                texts << change->text();
            else if (const auto *text = dynamic_cast<const UserSimpleMessage *>(message))
                texts << text->text();
        }
    }
    return texts;
}

// The buttons of that text on the key rows the view shows now.
QList<QZKLabel *> rowButtons(QWidget *view, const QString &text)
{
    QCoreApplication::processEvents();
    QList<QZKLabel *> found;
    for (QZKLabel *label : view->findChildren<QZKLabel *>()) {
        if (label->text() == text && label->isVisibleTo(view))
            found << label;
    }
    return found;
}

// A prompt that does something while its question is open (before the
// user's answer), as a server may while the user reads.
class PromptWithPause : public ScriptedPrompt
{
public:
    std::function<void()> whileOpen;

    int answer(const UserPrompt::Request &request) override
    {
        if (auto pause = std::exchange(whileOpen, nullptr))
            pause();
        return ScriptedPrompt::answer(request);
    }
};

// Every text of a JSON value, however deep.
void collectTexts(const QJsonValue &value, QStringList *texts)
{
    if (value.isString()) {
        texts->append(value.toString());
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectTexts(it.value(), texts);
    } else if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collectTexts(item, texts);
    }
}

// How many texts of the frames are a key wrapped for the pair: what the
// holder of that pair's private key reads.
int wrappedFor(const QList<ReceivedFrame> &frames, int pair)
{
    int count = 0;
    for (const ReceivedFrame &frame : frames) {
        QStringList texts;
        collectTexts(frame.json, &texts);
        for (const QString &text : qAsConst(texts)) {
            // A 4096-bit wrap is 684 characters of Base64.
            if (text.size() == 684
                && !PeerCrypto::unwrapKey(text.toLatin1(), TestKeys::pair(pair).privatePem).isEmpty())
                ++count;
        }
    }
    return count;
}

QList<ReceivedFrame> framesFrom(TestServer &server, int userId)
{
    QList<ReceivedFrame> frames;
    for (const ReceivedFrame &frame : server.receivedFrames()) {
        if (frame.userId == userId)
            frames.append(frame);
    }
    return frames;
}

void type(UserMessageWidget *pane, const QString &text)
{
    pane->editor()->setFocus();
    pane->editor()->setPlainText(text);
    QTest::keyClick(pane->editor(), Qt::Key_Return);
}

void screenshot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

const QString kChangedRow = QStringLiteral("Код безопасности Борис изменился");

class TestKeyChangesEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    int m_person = 0;

    // A fresh name per test: nobody's remembered keys from an earlier test.
    QString nextName(const char *who)
    {
        return QStringLiteral("keys-%1-%2").arg(QLatin1String(who)).arg(++m_person);
    }

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(4); }

    void init()
    {
        QString error;
        m_server = TestServer::started(keysFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }

    void cleanup()
    {
        m_server.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Guards: the server's key for bob used to be taken silently wherever
    // it came from; now each road shows it in the dialog, in the group chat
    // and on bob's rows, and nothing goes for it before alice saw it.
    void swapShownWhereverTheKeyArrives_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("contact list (a reconnect)") << "contact list";
        QTest::newRow("contact update mid-session") << "contact update";
        QTest::newRow("public_key answer") << "public key";
        QTest::newRow("group_key answer's user_pub_key") << "group key";
    }

    void swapShownWhereverTheKeyArrives()
    {
        QFETCH(QString, road);
        ScriptedPrompt prompts;
        Person alice(nextName("alice"));
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        QCOMPARE(alice.keys()->state(kBob), ContactKeys::KeyState::Known);
        ChatWidget *team = alice.chat(kTeam);
        QVERIFY(team);
        UserMessageWidget *dialog = nullptr;
        if (road != QLatin1String("group key")) {
            // The dialog is open, and its key made for bob's real key.
            dialog = alice.dialogWith(kBob);
            QVERIFY(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(!alice.contact(kBob)->lastGroupKey().isEmpty(), QuorvelTest::kEventWait);
        }
        m_server->clearFrames();

        if (road == QLatin1String("contact update")) {
            QVERIFY(m_server->swapPublicKey(kBob, impostorKey()));
        } else {
            QVERIFY(m_server->organisation().swapPublicKey(kBob, impostorKey()));
            if (road == QLatin1String("contact list")) {
                QSignalSpy listed(alice.client.client.get(), &WSClient::contactListReceived);
                alice.client.client->getContactList();
                QVERIFY(listed.wait(QuorvelTest::kEventWait));
            } else if (road == QLatin1String("public key")) {
                QVERIFY(SignedInClient::await([&](std::function<void()> done) {
                    alice.client.crypt->getPublicKey(alice.contact(kBob), done, this);
                }));
            } else {
                // The dialog opens now: the server holds no key of it and
                // names its own key for bob in the answer.
                dialog = alice.dialogWith(kBob);
                QVERIFY(dialog);
            }
        }

        QTRY_COMPARE_WITH_TIMEOUT(alice.keys()->state(kBob), ContactKeys::KeyState::Changed,
                                  QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(keyRowsOf(dialog->model()), QStringList {kChangedRow},
                                  QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(keyRowsOf(team->model()), QStringList {kChangedRow},
                                  QuorvelTest::kEventWait);
        ContactListWidgetV2 *list = alice.hub->listWidget();
        QCOMPARE(alice.listMark(list->contactsModel(), kBob), int(KeyMark::Changed));
        QCOMPARE(alice.listMark(list->chatsModel(), kBob), int(KeyMark::Changed));
        QCOMPARE(dialog->keyMark()->accessibleName(), QStringLiteral("код безопасности изменился"));
        QVERIFY(dialog->keyMark()->isVisibleTo(dialog));
        screenshot(alice.window, QStringLiteral("key-change-") + QString(road).replace(' ', '-'));

        // Nothing went for the server's key, nor goes before alice saw the notice.
        QCOMPARE(wrappedFor(framesFrom(*m_server, kAlice), kImpostorPair), 0);
        prompts.clickNext(QStringLiteral("Отмена"));
        type(dialog, QStringLiteral("ещё не видела"));
        QCOMPARE(prompts.titles(), QStringList {QStringLiteral("Код безопасности изменился")});
        QCOMPARE(dialog->editor()->toPlainText(), QStringLiteral("ещё не видела"));
        QVERIFY(!KeyHandOver::wrapFor(*alice.client.crypt, alice.contact(kBob),
                                      alice.contact(kBob)->groupKeys()));
        QCOMPARE(wrappedFor(framesFrom(*m_server, kAlice), kImpostorPair), 0);

        // Seen: an unverified contact's new key is the key from now on.
        prompts.clickNext(QStringLiteral("Продолжить"));
        type(dialog, QStringLiteral("увидела"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->editor()->toPlainText().isEmpty(), QuorvelTest::kEventWait);
        QCOMPARE(alice.keys()->state(kBob), ContactKeys::KeyState::Known);
        QCOMPARE(alice.listMark(list->contactsModel(), kBob), int(KeyMark::None));
        QVERIFY(!dialog->keyMark()->isVisibleTo(dialog));
    }

    // Guards: for a contact the user verified, the server's key got the
    // dialog's key, hand-overs, chat keys and mass mailings like any other.
    // Now nothing is wrapped for it until the user accepts the new code.
    void verifiedContactGetsNothingForTheSwappedKey()
    {
        ScriptedPrompt prompts;
        Person alice(nextName("alice"));
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        UserMessageWidget *dialog = alice.dialogWith(kBob);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.contact(kBob)->lastGroupKey().isEmpty(), QuorvelTest::kEventWait);
        ChatWidget *team = alice.chat(kTeam);
        QVERIFY(team);

        // alice compares the code with bob and marks him verified on his page.
        alice.host()->openSecurityCode(alice.contact(kBob));
        SecurityCodePage *page = dialog->securityCodePage();
        QTRY_VERIFY_WITH_TIMEOUT(page && page->isVisible(), QuorvelTest::kEventWait);
        QCOMPARE(page->codeView()->code().size(), 60);
        QCOMPARE(page->verifyButton()->text(), QStringLiteral("Отметить как проверенный"));
        // Opening it says what it is about and where things stand: the
        // keyboard lands on its back button, which says neither.
        QVERIFY(Announcer::lastAnnouncement(page).contains(QStringLiteral("Сравните этот код с кодом")));
        QVERIFY(Announcer::lastAnnouncement(page).contains(QStringLiteral("Не проверен.")));
        // Marking and clearing say what happened.
        QTest::mouseClick(page->verifyButton(), Qt::LeftButton);
        QVERIFY(alice.keys()->showsVerified(kBob));
        QVERIFY(Announcer::lastAnnouncement(page).contains(
            QStringLiteral("Код безопасности Борис отмечен как проверенный.")));
        QTest::mouseClick(page->verifyButton(), Qt::LeftButton);
        QVERIFY(!alice.keys()->showsVerified(kBob));
        QVERIFY(Announcer::lastAnnouncement(page).contains(
            QStringLiteral("Отметка о проверке кода Борис снята.")));
        QTest::mouseClick(page->verifyButton(), Qt::LeftButton);
        QVERIFY(alice.keys()->showsVerified(kBob));
        QCOMPARE(dialog->keyMark()->accessibleName(), QStringLiteral("код безопасности проверен"));
        QCOMPARE(alice.listMark(alice.hub->listWidget()->contactsModel(), kBob), int(KeyMark::Verified));
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        // The chat's information names the verified member, its member list marks him.
        ChatInfoWidget *info = team->infoPanel();
        QCOMPARE(info->keysSummary()->text(), QStringLiteral("Код безопасности проверен: Борис"));
        const auto memberSpeech = [info] {
            QStringList texts;
            QListWidget *members = info->findChild<ContactListWidget *>()->listWidget();
            for (int row = 0; row < members->count(); ++row)
                texts << members->item(row)->data(Qt::AccessibleTextRole).toString();
            return texts;
        };
        QVERIFY(memberSpeech().contains(QStringLiteral("Борис, код безопасности проверен")));

        m_server->clearFrames();
        QVERIFY(m_server->swapPublicKey(kBob, impostorKey()));
        QTRY_COMPARE_WITH_TIMEOUT(alice.keys()->state(kBob), ContactKeys::KeyState::Held,
                                  QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(keyRowsOf(dialog->model()).size(), 1, QuorvelTest::kEventWait);
        QVERIFY(keyRowsOf(dialog->model()).first().startsWith(kChangedRow + QLatin1Char('.')));
        QTRY_COMPARE_WITH_TIMEOUT(keyRowsOf(team->model()).size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(alice.contact(kBob)->publicKey(), impostorKey());
        QCOMPARE(info->keysSummary()->text(),
                 QStringLiteral("Проверенных кодов безопасности нет\nКод безопасности изменился: Борис"));
        QVERIFY(memberSpeech().contains(QStringLiteral("Борис, код безопасности изменился")));
        alice.host()->openChatInfo(alice.client.contacts->findChatById(kTeam));
        screenshot(alice.window, QStringLiteral("key-change-chat-info"));
        alice.host()->openChat(alice.contact(kBob), false);

        // Every road that wraps, each refused by the user's cancel and by the decision itself.
        // The dialog's keys handed over:
        prompts.clickNext(QStringLiteral("Отмена"));
        dialog->sendDialogKeysToPeer();
        // the chat's keys handed over:
        prompts.clickNext(QStringLiteral("Отмена"));
        emit team->view()->sendGk(kBob);
        // a chat saved with bob:
        prompts.clickNext(QStringLiteral("Отмена"));
        ChatEditWidget editor(nullptr, alice.client.contacts.get(), alice.client.crypt.get(),
                              alice.client.settings.get());
        connect(&editor, &ChatEditWidget::saveChat, alice.client.client.get(), &WSClient::saveChat);
        editor.init();
        // The member picker marks bob, to the eye and to a screen reader.
        ContactSelectionWidget *picker = editor.form().contactSelectionWidget;
        const int bobRow = picker->shownRecords().indexOf(alice.contact(kBob));
        QVERIFY(bobRow >= 0);
        QCOMPARE(picker->listWidget()->item(bobRow)->data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Борис, код безопасности изменился"));
        m_server->organisation().editUser(3)->publicKey = TestKeys::pair(3).publicPem;
        QVERIFY(SignedInClient::await(
            [&](std::function<void()> done) { alice.client.crypt->getPublicKeys({3}, done, this); }));
        editor.form().contactSelectionWidget->setChecked({alice.contact(kBob), alice.contact(3)});
        editor.form().chatNameEdit->setText(QStringLiteral("Трое"));
        QTest::mouseClick(editor.form().createButton, Qt::LeftButton);
        // a mass mailing to every contact:
        prompts.clickNext(QStringLiteral("Отмена"));
        Administration::MassMailingWidget mailing(nullptr, alice.client.contacts.get(),
                                                  alice.client.client.get(), alice.client.crypt.get());
        mailing.setPause(1);
        mailing.findChild<QTextEdit *>("message")->setPlainText(QStringLiteral("всем"));
        QTest::mouseClick(mailing.findChild<QPushButton *>("sendBtn"), Qt::LeftButton);
        QVERIFY(!mailing.isSending());
        // a call (the hub's request goes out as the calls director sends it without a streamer):
        connect(alice.hub.get(), &ContactChatFlow::requestCall, alice.client.client.get(),
                [&alice](int userId) { alice.client.client->requestCall(userId, QString()); });
        QZKLabel *callButton = dialog->findChild<QZKLabel *>("call_btn");
        QVERIFY(callButton);
        prompts.clickNext(QStringLiteral("Отмена"));
        QTest::mouseClick(callButton, Qt::LeftButton);
        // a text typed to bob:
        prompts.clickNext(QStringLiteral("Отмена"));
        type(dialog, QStringLiteral("проверенному"));
        QCOMPARE(prompts.titles().size(), 6);
        // a new dialog key, made when the server holds none for him:
        const QByteArray fresh = alice.client.crypt->groupKeyNew(kBob);
        QCOMPARE(fresh.size(), 32);
        // and the wraps themselves, asked for directly.
        QCOMPARE(alice.client.crypt->encodeGroupKey(alice.contact(kBob), fresh), QByteArray());
        QVERIFY(!KeyHandOver::wrapFor(*alice.client.crypt, alice.contact(kBob),
                                      alice.contact(kBob)->groupKeys()));

        // alice's own copy of the new key goes out last, on the same link:
        // once it is in, whatever went before it is in too.
        QTRY_COMPARE(m_server->framesOf("saveGroupKey").size(), 1);
        QTest::qWait(200);
        const QList<ReceivedFrame> sent = framesFrom(*m_server, kAlice);
        QCOMPARE(wrappedFor(sent, kImpostorPair), 0);
        QCOMPARE(m_server->framesOf("sendGKtoUser").size(), 0);
        QCOMPARE(m_server->framesOf("chatSendGK").size(), 0);
        QCOMPARE(m_server->framesOf("chatSave").size(), 0);
        QCOMPARE(m_server->framesOf("sendMsg").size(), 0);
        QCOMPARE(m_server->framesOf("callInvite").size(), 0);
        QCOMPARE(m_server->framesOf("saveGroupKey").size(), 1); // groupKeyNew: alice's copy only
        QCOMPARE(m_server->framesOf("saveGroupKey").first().json.value("user_group_key").toString(),
                 QString());
        QCOMPARE(dialog->editor()->toPlainText(), QStringLiteral("проверенному"));
        QVERIFY(alice.keys()->isVerified(kBob));

        // alice accepts the new code: bob is no longer verified, and the
        // text goes under the dialog's key.
        prompts.clickNext(QStringLiteral("Принять новый код"));
        type(dialog, QStringLiteral("проверенному"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->editor()->toPlainText().isEmpty(), QuorvelTest::kEventWait);
        QVERIFY(!alice.keys()->isVerified(kBob));
        QCOMPARE(alice.keys()->rememberedKey(kBob), impostorKey());
        QVERIFY(
            KeyHandOver::wrapFor(*alice.client.crypt, alice.contact(kBob), alice.contact(kBob)->groupKeys()));
        // Accepted once is enough: the call goes without another notice.
        QTest::mouseClick(callButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("callInvite").size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(prompts.titles().size(), 7);
        screenshot(alice.window, QStringLiteral("key-change-verified-accepted"));
    }

    // Guards: keys handed over on request fetch the contact's current key
    // first. When only that fetch showed a verified contact's new key, the
    // hand-over ended in a log line: nothing went, nothing was said, and the
    // request's buttons were gone. Now the user is asked about the new code
    // and, once it is accepted, the keys go.
    void handOverAsksWhenOnlyTheFetchShowsANewKey()
    {
        ScriptedPrompt prompts;
        Person alice(nextName("alice"));
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        UserMessageWidget *dialog = alice.dialogWith(kBob);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.contact(kBob)->lastGroupKey().isEmpty(), QuorvelTest::kEventWait);
        QVERIFY(alice.keys()->setVerified(kBob, true, alice.contact(kBob)->publicKey()));
        // The server's copy changes without a word to alice.
        QVERIFY(m_server->organisation().swapPublicKey(kBob, impostorKey()));
        m_server->clearFrames();

        prompts.clickNext(QStringLiteral("Принять новый код"));
        dialog->sendDialogKeysToPeer();
        QTRY_COMPARE_WITH_TIMEOUT(prompts.titles().size(), 1, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("sendGKtoUser").size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(alice.keys()->rememberedKey(kBob), impostorKey());
        QVERIFY(!alice.keys()->isVerified(kBob));
    }

    // Guards: an organisation could not require compared codes, and later a
    // call still went to anyone. With the rule in its policy, keys go to bob
    // and a call starts only once alice verified him, and a mass mailing
    // leaves out whoever is not verified.
    void organisationRuleWrapsForVerifiedContactsOnly()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString policyPath = folder.filePath(QStringLiteral("policy.ini"));
        QFile policyFile(policyPath);
        QVERIFY(policyFile.open(QIODevice::WriteOnly));
        policyFile.write("[keys]\nrequireVerified=true\n\n[Locked]\nkeys=keys/requireVerified\n");
        policyFile.close();
        const auto policy = QuorvelSettings::OrganisationPolicy::readFile(policyPath);
        QCOMPARE(policy.state(), QuorvelSettings::OrganisationPolicy::State::Applied);
        m_server->organisation().editUser(3)->publicKey = TestKeys::pair(3).publicPem;

        ScriptedPrompt prompts;
        Person alice(nextName("alice"), policy);
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.keys()->requiresVerified());
        ContactKeysBox box(alice.keys(), alice.client.contacts.get());
        QVERIFY(
            box.findChild<QLabel *>("verifiedCount")->text().contains(QStringLiteral("вашей организацией")));
        box.resize(520, box.sizeHint().height());
        screenshot(box, QStringLiteral("settings-codes-required"));

        // The dialog's new key is alice's alone; a text and a hand-over wait.
        UserMessageWidget *dialog = alice.dialogWith(kBob);
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("saveGroupKey").size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(m_server->framesOf("saveGroupKey").first().json.value("user_group_key").toString(),
                 QString());
        prompts.clickNext(QStringLiteral("Закрыть"));
        type(dialog, QStringLiteral("непроверенному"));
        QCOMPARE(prompts.titles(), QStringList {QStringLiteral("Сначала сравните код безопасности")});
        QVERIFY(prompts.seen().first().text.contains(QStringLiteral("Борис")));
        QCOMPARE(dialog->editor()->toPlainText(), QStringLiteral("непроверенному"));
        prompts.clickNext(QStringLiteral("Закрыть"));
        dialog->sendDialogKeysToPeer();
        ChatWidget *team = alice.chat(kTeam);
        QVERIFY(team);
        prompts.clickNext(QStringLiteral("Закрыть"));
        emit team->view()->sendGk(kBob);
        QCOMPARE(prompts.titles().size(), 3);
        QVERIFY(alice.client.crypt->encodeGroupKey(alice.contact(kBob), QByteArray(32, 'k')).isEmpty());

        // A call waits as a text does.
        connect(alice.hub.get(), &ContactChatFlow::requestCall, alice.client.client.get(),
                [&alice](int userId) { alice.client.client->requestCall(userId, QString()); });
        QZKLabel *callButton = dialog->findChild<QZKLabel *>("call_btn");
        prompts.clickNext(QStringLiteral("Закрыть"));
        QTest::mouseClick(callButton, Qt::LeftButton);
        QCOMPARE(prompts.titles().size(), 4);
        QCOMPARE(prompts.titles().last(), QStringLiteral("Сначала сравните код безопасности"));
        QVERIFY(prompts.seen().last().text.contains(QStringLiteral("звонить")));
        QTest::qWait(200);
        QCOMPARE(m_server->framesOf("callInvite").size(), 0);
        QCOMPARE(wrappedFor(framesFrom(*m_server, kAlice), 1), 0);
        QCOMPARE(m_server->framesOf("sendGKtoUser").size(), 0);
        QCOMPARE(m_server->framesOf("chatSendGK").size(), 0);

        // Verified: bob gets the dialog's keys, and the call goes.
        QVERIFY(alice.keys()->setVerified(kBob, true, alice.contact(kBob)->publicKey()));
        dialog->sendDialogKeysToPeer();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("sendGKtoUser").size(), 1, QuorvelTest::kEventWait);
        QVERIFY(wrappedFor(framesFrom(*m_server, kAlice), 1) >= 1);
        QTest::mouseClick(callButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("callInvite").size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(prompts.titles().size(), 4);

        // The mailing names carol, who is not verified, and goes to bob only.
        m_server->clearFrames();
        prompts.clickNext(QStringLiteral("Отправить остальным"));
        Administration::MassMailingWidget mailing(nullptr, alice.client.contacts.get(),
                                                  alice.client.client.get(), alice.client.crypt.get());
        mailing.setPause(1);
        mailing.findChild<QTextEdit *>("message")->setPlainText(QStringLiteral("всем"));
        QTest::mouseClick(mailing.findChild<QPushButton *>("sendBtn"), Qt::LeftButton);
        QCOMPARE(prompts.titles().size(), 5);
        QCOMPARE(prompts.titles().last(), QStringLiteral("Не всем контактам"));
        QVERIFY(prompts.seen().last().text.contains(QStringLiteral("Карина")));
        QTRY_VERIFY_WITH_TIMEOUT(!mailing.isSending(), QuorvelTest::kEventWait);
        const auto mailedTo = [this] {
            QList<int> ids;
            for (const ReceivedFrame &frame : m_server->framesOf("sendMsg"))
                ids << frame.json.value("to").toInt();
            return ids;
        };
        QTRY_COMPARE_WITH_TIMEOUT(mailedTo(), QList<int> {kBob}, QuorvelTest::kEventWait);
        QTest::qWait(200);
        QCOMPARE(mailedTo(), QList<int> {kBob});
        QCOMPARE(wrappedFor(framesFrom(*m_server, kAlice), 3), 0);
    }

    // Guards: the page of someone who had not signed in yet when the
    // contact list came (no key then) said "no code" for good. It asks the
    // server, and the key that comes is bob's first one, no change.
    void codePageAsksForAKeyNotYetKnown()
    {
        m_server->organisation().editUser(kBob)->publicKey.clear();
        Person alice(nextName("alice"));
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        QVERIFY(alice.contact(kBob)->publicKey().isEmpty());
        // bob signs in for the first time and makes his pair.
        m_server->organisation().editUser(kBob)->publicKey = TestKeys::pair(1).publicPem;

        SecurityCodePage page(*alice.client.crypt, alice.contact(kBob));
        page.resize(420, 480);
        page.show();
        QTRY_COMPARE_WITH_TIMEOUT(page.codeView()->code().size(), 60, QuorvelTest::kEventWait);
        QCOMPARE(alice.keys()->state(kBob), ContactKeys::KeyState::Known);
        QVERIFY(page.verifyButton()->isEnabled());

        // carol has no key at all: the page says so in words that wrap to
        // a narrow pane instead of pushing the page wider than it.
        SecurityCodePage none(*alice.client.crypt, alice.contact(3));
        none.resize(420, 480);
        none.show();
        QTest::qWait(200);
        QVERIFY(none.codeView()->code().isEmpty());
        QVERIFY(none.codeView()->noCodeLabel()->isVisibleTo(&none));
        QVERIFY(!none.codeView()->digitsLabel()->isVisibleTo(&none));
        QVERIFY(!none.verifyButton()->isEnabled());
        QVERIFY2(none.minimumSizeHint().width() <= 420,
                 qPrintable(QString::number(none.minimumSizeHint().width())));
        screenshot(none, QStringLiteral("security-code-none"));
    }

    // Guards: there was no code to compare. Two real clients show the same
    // 60 digits; bob's new key pair (a password reset) changes them on both
    // sides, and alice takes the legitimate change with one press.
    void twoClientsShowTheSameCodeAndANewPairChangesIt()
    {
        ScriptedPrompt prompts;
        Person alice(nextName("alice"));
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        const QString bobName = nextName("bob");
        QString aliceCode;
        {
            Person bob(bobName);
            QVERIFY(bob.client.signIn(*m_server, "bob", "bob-pass"));
            aliceCode = alice.client.crypt->securityCode(kBob, alice.contact(kBob)->publicKey());
            const QString bobCode = bob.client.crypt->securityCode(kAlice, bob.contact(kAlice)->publicKey());
            QCOMPARE(aliceCode.size(), 60);
            QCOMPARE(bobCode, aliceCode);

            // The page shows it in twelve groups, read group by group, and copies it.
            alice.host()->openSecurityCode(alice.contact(kBob));
            QTRY_VERIFY_WITH_TIMEOUT(alice.dialogWith(kBob) && alice.dialogWith(kBob)->securityCodePage(),
                                     QuorvelTest::kEventWait);
            SecurityCodeView *view = alice.dialogWith(kBob)->securityCodePage()->codeView();
            QCOMPARE(view->groupedText().split(' ').size(), 12);
            QCOMPARE(view->groupedText().remove(' '), aliceCode);
            QVERIFY(view->digitsLabel()->accessibleName().startsWith(
                QStringLiteral("Код безопасности: %1, %2,").arg(aliceCode.left(5), aliceCode.mid(5, 5))));
            QVERIFY(view->digitsLabel()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
            QTest::mouseClick(view->copyButton(), Qt::LeftButton);
            QCOMPARE(QApplication::clipboard()->text(), view->groupedText());
            screenshot(alice.window, QStringLiteral("security-code-page"));
        }

        // bob forgot his password: the reset drops his pair, and his next
        // sign-in makes a new one.
        QVERIFY(m_server->organisation().resetPassword(kBob, PeerCrypto::passwordText("bob-new-pass")));
        Person bob(bobName);
        QVERIFY(bob.client.signIn(*m_server, "bob", "bob-new-pass"));
        QVERIFY(m_server->organisation().userById(kBob)->publicKey != TestKeys::pair(1).publicPem);
        QSignalSpy listed(alice.client.client.get(), &WSClient::contactListReceived);
        alice.client.client->getContactList();
        QVERIFY(listed.wait(QuorvelTest::kEventWait));
        QCOMPARE(alice.keys()->state(kBob), ContactKeys::KeyState::Changed);

        const QString newCode = alice.client.crypt->securityCode(kBob, alice.contact(kBob)->publicKey());
        QVERIFY(newCode != aliceCode);
        QCOMPARE(bob.client.crypt->securityCode(kAlice, bob.contact(kAlice)->publicKey()), newCode);

        // One press, and alice writes again; the dialog's key she holds was
        // wrapped for bob's old pair, so she hands it over, for his new one.
        UserMessageWidget *dialog = alice.dialogWith(kBob);
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(keyRowsOf(dialog->model()), QStringList {kChangedRow},
                                  QuorvelTest::kEventWait);
        prompts.clickNext(QStringLiteral("Продолжить"));
        QJsonObject atBob;
        connect(bob.client.client.get(), &WSClient::messageReceived, this,
                [&atBob](QJsonObject *message) { atBob = *message; });
        type(dialog, QStringLiteral("с новым ключом"));
        QTRY_VERIFY_WITH_TIMEOUT(!atBob.isEmpty(), QuorvelTest::kEventWait);
        QCOMPARE(prompts.titles().size(), 1);
        dialog->sendDialogKeysToPeer();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("sendGKtoUser").size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(prompts.titles().size(), 1); // seen once is enough
        ZK_User *aliceAtBob = bob.contact(kAlice);
        const int version = atBob.value("key_version").toInt();
        QTRY_VERIFY_WITH_TIMEOUT(!aliceAtBob->groupKey(version).isEmpty(), QuorvelTest::kEventWait);
        QCOMPARE(QString::fromUtf8(
                     ZK_Crypt::decrypt(QByteArray::fromBase64(atBob.value("msg").toString().toLatin1()),
                                       aliceAtBob->groupKey(version))),
                 QStringLiteral("с новым ключом"));
    }

    // Guards: the row of a change went when the user switched to another
    // conversation and back, and it only said so. It stays where it was
    // written, in the dialog and in the chat, and opens the code.
    void changeRowStaysWhereItWasWritten()
    {
        ScriptedPrompt prompts;
        Person alice(nextName("alice"));
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        UserMessageWidget *dialog = alice.dialogWith(kBob);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.contact(kBob)->lastGroupKey().isEmpty(), QuorvelTest::kEventWait);
        const QString before = QStringLiteral("до смены");
        type(dialog, before);
        QTRY_COMPARE_WITH_TIMEOUT(plainTextsOf(dialog->model()), QStringList {before},
                                  QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("sendMsg").size(), 1, QuorvelTest::kEventWait);

        QVERIFY(m_server->swapPublicKey(kBob, impostorKey()));
        QTRY_COMPARE_WITH_TIMEOUT(historyOf(dialog->model()), (QStringList {before, kChangedRow}),
                                  QuorvelTest::kEventWait);
        // Seen, and written to afterwards: the row stays between the two texts.
        prompts.clickNext(QStringLiteral("Продолжить"));
        const QString after = QStringLiteral("после смены");
        type(dialog, after);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("sendMsg").size(), 2, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(historyOf(dialog->model()), (QStringList {before, kChangedRow, after}),
                                  QuorvelTest::kEventWait);

        // Away to the chat (bob is a member there) and back, twice, as a user switches.
        ChatWidget *team = nullptr;
        for (int round = 0; round < 2; ++round) {
            alice.hub->openConversation(alice.client.contacts->findChatById(kTeam));
            team = alice.chat(kTeam);
            QVERIFY(team);
            QTRY_COMPARE_WITH_TIMEOUT(keyRowsOf(team->model()), QStringList {kChangedRow},
                                      QuorvelTest::kEventWait);
            alice.hub->openConversation(alice.contact(kBob));
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->model()->isLoading()
                                         && plainTextsOf(dialog->model()) == (QStringList {before, after}),
                                     QuorvelTest::kEventWait);
            QTRY_COMPARE_WITH_TIMEOUT(historyOf(dialog->model()), (QStringList {before, kChangedRow, after}),
                                      QuorvelTest::kEventWait);
        }
        screenshot(alice.window, QStringLiteral("key-change-row-kept"));

        // The row compares the code; an unverified contact's row has nothing to accept.
        QCOMPARE(rowButtons(dialog->view(), SystemKeyChangeMessage::acceptText()).size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rowButtons(dialog->view(), SystemKeyChangeMessage::compareText()).size(), 1,
                                  QuorvelTest::kEventWait);
        rowButtons(dialog->view(), SystemKeyChangeMessage::compareText()).first()->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->securityCodePage() && dialog->securityCodePage()->isVisible(),
                                 QuorvelTest::kEventWait);
        QCOMPARE(dialog->securityCodePage()->codeView()->code(),
                 alice.client.crypt->securityCode(kBob, impostorKey()));

        // The chat's row opens the code with that member too.
        QTest::mouseClick(dialog->securityCodePage()->backButton(), Qt::LeftButton);
        alice.hub->openConversation(alice.client.contacts->findChatById(kTeam));
        team = alice.chat(kTeam);
        QVERIFY(team);
        QTRY_COMPARE_WITH_TIMEOUT(rowButtons(team->view(), SystemKeyChangeMessage::compareText()).size(), 1,
                                  QuorvelTest::kEventWait);
        rowButtons(team->view(), SystemKeyChangeMessage::compareText()).first()->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->securityCodePage()->isVisible(), QuorvelTest::kEventWait);
    }

    // Regression (seen on a loaded machine): a change noted while the
    // dialog's history was being loaded anew had only its time to go by, and
    // message times are whole seconds: a text written after it in the same
    // second went above it the next time the history was loaded. The server
    // here names the new key just as the history is asked for.
    void changeNotedWhileTheHistoryLoadsStaysWhereItWasWritten()
    {
        ScriptedPrompt prompts;
        Person alice(nextName("alice"));
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        UserMessageWidget *dialog = alice.dialogWith(kBob);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.contact(kBob)->lastGroupKey().isEmpty(), QuorvelTest::kEventWait);
        const QString before = QStringLiteral("до смены");
        type(dialog, before);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("sendMsg").size(), 1, QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->model()->isLoading() && dialog->model()->newestNumberedId() > 0,
                                 QuorvelTest::kEventWait);

        // Away to the chat and back: the key is swapped as the dialog asks for its history.
        bool swapped = false;
        QMetaObject::Connection swap;
        swap = connect(m_server.get(), &TestServer::frameReceived, this, [&](const ReceivedFrame &frame) {
            if (frame.userId != kAlice || frame.command != QLatin1String("historyLoad"))
                return;
            disconnect(swap);
            swapped = m_server->swapPublicKey(kBob, impostorKey());
        });
        alice.hub->openConversation(alice.client.contacts->findChatById(kTeam));
        QVERIFY(alice.chat(kTeam));
        alice.hub->openConversation(alice.contact(kBob));
        QTRY_VERIFY_WITH_TIMEOUT(swapped, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(historyOf(dialog->model()), (QStringList {before, kChangedRow}),
                                  QuorvelTest::kEventWait);

        // Written at once, most likely within the second of the change.
        prompts.clickNext(QStringLiteral("Продолжить"));
        const QString after = QStringLiteral("после смены");
        type(dialog, after);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("sendMsg").size(), 2, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(historyOf(dialog->model()), (QStringList {before, kChangedRow, after}),
                                  QuorvelTest::kEventWait);
        alice.hub->openConversation(alice.client.contacts->findChatById(kTeam));
        QVERIFY(alice.chat(kTeam));
        alice.hub->openConversation(alice.contact(kBob));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->model()->isLoading()
                                     && plainTextsOf(dialog->model()) == (QStringList {before, after}),
                                 QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(historyOf(dialog->model()), (QStringList {before, kChangedRow, after}),
                                  QuorvelTest::kEventWait);
    }

    // Guards: a verified contact's row only said so; a key the server named
    // again changed nothing anyone saw. Each held key's row accepts its own
    // key and no other, and the verified key named again is a row too.
    void verifiedContactsRowsAcceptTheirOwnKeyOnly()
    {
        Person alice(nextName("alice"));
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        UserMessageWidget *dialog = alice.dialogWith(kBob);
        QVERIFY(dialog);
        QVERIFY(alice.keys()->setVerified(kBob, true, alice.contact(kBob)->publicKey()));
        const QByteArray verifiedKey = TestKeys::pair(1).publicPem;
        const QByteArray laterKey = TestKeys::pair(3).publicPem;

        QVERIFY(m_server->swapPublicKey(kBob, impostorKey()));
        QTRY_COMPARE_WITH_TIMEOUT(alice.keys()->state(kBob), ContactKeys::KeyState::Held,
                                  QuorvelTest::kEventWait);
        QVERIFY(m_server->swapPublicKey(kBob, verifiedKey));
        QTRY_COMPARE_WITH_TIMEOUT(alice.keys()->state(kBob), ContactKeys::KeyState::Known,
                                  QuorvelTest::kEventWait);
        QVERIFY(alice.keys()->showsVerified(kBob));
        QVERIFY(m_server->swapPublicKey(kBob, laterKey));
        QTRY_COMPARE_WITH_TIMEOUT(alice.keys()->currentKey(kBob), laterKey, QuorvelTest::kEventWait);
        QTRY_COMPARE_WITH_TIMEOUT(keyRowsOf(dialog->model()).size(), 3, QuorvelTest::kEventWait);
        const QStringList rows = keyRowsOf(dialog->model());
        QVERIFY(rows.at(0).startsWith(kChangedRow + QLatin1Char('.')));
        QCOMPARE(rows.at(1),
                 QStringLiteral("Сервер снова называет проверенный ключ Борис: новый ключ отброшен, "
                                "код безопасности прежний."));
        QVERIFY(rows.at(2).startsWith(kChangedRow + QLatin1Char('.')));
        screenshot(alice.window, QStringLiteral("key-change-rows-verified"));

        // Only the newest row's key waits: the first row has nothing to accept
        // any more, and what it would have accepted is not taken.
        QTRY_COMPARE_WITH_TIMEOUT(rowButtons(dialog->view(), SystemKeyChangeMessage::compareText()).size(), 3,
                                  QuorvelTest::kEventWait);
        QList<QZKLabel *> accept = rowButtons(dialog->view(), SystemKeyChangeMessage::acceptText());
        QCOMPARE(accept.size(), 1);
        // The keyboard and a screen reader get the same: the rows' buttons
        // are the actions of their history items.
        QList<BaseMessage *> keyRecords;
        for (int row = 0; row < dialog->model()->rowCount(); ++row) {
            for (BaseMessage *message : dialog->model()->messagesAt(row)) {
                if (dynamic_cast<SystemKeyChangeMessage *>(message))
                    keyRecords << message;
            }
        }
        QCOMPARE(keyRecords.size(), 3);
        HistoryCursor *cursor = dialog->view()->cursor();
        QCOMPARE(cursor->actionsOf(keyRecords.at(0)), QStringList {SystemKeyChangeMessage::compareText()});
        QCOMPARE(cursor->actionsOf(keyRecords.at(2)),
                 (QStringList {SystemKeyChangeMessage::compareText(), SystemKeyChangeMessage::acceptText()}));
        QVERIFY(cursor->perform(keyRecords.at(2), SystemKeyChangeMessage::acceptText()));
        QTRY_COMPARE_WITH_TIMEOUT(alice.keys()->state(kBob), ContactKeys::KeyState::Known,
                                  QuorvelTest::kEventWait);
        QCOMPARE(alice.keys()->rememberedKey(kBob), laterKey);
        QVERIFY(!alice.keys()->isVerified(kBob));
        QTRY_COMPARE_WITH_TIMEOUT(rowButtons(dialog->view(), SystemKeyChangeMessage::acceptText()).size(), 0,
                                  QuorvelTest::kEventWait);
    }

    // Guards: "Принять новый код" took whatever key was held at the press:
    // a server that swapped again while the notice was open got its second
    // key accepted. The notice accepts the key it named, and asks again.
    void noticeAcceptsOnlyTheKeyItNamed()
    {
        PromptWithPause prompts;
        Person alice(nextName("alice"));
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        UserMessageWidget *dialog = alice.dialogWith(kBob);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!alice.contact(kBob)->lastGroupKey().isEmpty(), QuorvelTest::kEventWait);
        QVERIFY(alice.keys()->setVerified(kBob, true, alice.contact(kBob)->publicKey()));
        QVERIFY(m_server->swapPublicKey(kBob, impostorKey()));
        QTRY_COMPARE_WITH_TIMEOUT(alice.keys()->state(kBob), ContactKeys::KeyState::Held,
                                  QuorvelTest::kEventWait);
        m_server->clearFrames();

        const QByteArray secondKey = TestKeys::pair(3).publicPem;
        prompts.whileOpen = [&] {
            QVERIFY(m_server->swapPublicKey(kBob, secondKey));
            QVERIFY(QTest::qWaitFor([&] { return alice.keys()->currentKey(kBob) == secondKey; },
                                    QuorvelTest::kEventWait));
        };
        prompts.clickNext(QStringLiteral("Принять новый код"));
        prompts.clickNext(QStringLiteral("Отмена"));
        type(dialog, QStringLiteral("кому?"));
        QTRY_COMPARE_WITH_TIMEOUT(prompts.titles().size(), 2, QuorvelTest::kEventWait);
        QCOMPARE(prompts.titles().last(), QStringLiteral("Код безопасности изменился"));
        QTest::qWait(200);
        QVERIFY(alice.keys()->isVerified(kBob));
        QCOMPARE(alice.keys()->rememberedKey(kBob), TestKeys::pair(1).publicPem);
        QCOMPARE(alice.keys()->state(kBob), ContactKeys::KeyState::Held);
        QCOMPARE(dialog->editor()->toPlainText(), QStringLiteral("кому?"));
        QCOMPARE(m_server->framesOf("sendMsg").size(), 0);
        QCOMPARE(wrappedFor(framesFrom(*m_server, kAlice), 3), 0);
    }

    // Guards: keys lived only as long as the program. Verified marks and
    // remembered keys outlive it, and a swap between sessions shows at the
    // next sign-in.
    void rememberedKeysSurviveARestart()
    {
        const QString name = nextName("alice");
        {
            Person alice(name);
            QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
            QVERIFY(alice.keys()->setVerified(kBob, true, alice.contact(kBob)->publicKey()));
            alice.client.client->stop();
        }
        QVERIFY(m_server->organisation().swapPublicKey(kBob, impostorKey()));

        ScriptedPrompt prompts;
        Person alice(name);
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        QCOMPARE(alice.keys()->storeState(), ContactKeys::StoreState::Loaded);
        QVERIFY(alice.keys()->isVerified(kBob));
        QCOMPARE(alice.keys()->state(kBob), ContactKeys::KeyState::Held);
        QCOMPARE(alice.keys()->rememberedKey(kBob), TestKeys::pair(1).publicPem);
        UserMessageWidget *dialog = alice.dialogWith(kBob);
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(keyRowsOf(dialog->model()).size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(wrappedFor(framesFrom(*m_server, kAlice), kImpostorPair), 0);
    }

    // Guards: a store that went missing or was damaged would have meant
    // "trust whatever comes". Now the user is warned (once), the damaged
    // file is kept aside, and every key seen then waits for the notice.
    void lostStoreWarnsAndTrustsNothing_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("missing") << false;
        QTest::newRow("damaged") << true;
    }

    void lostStoreWarnsAndTrustsNothing()
    {
        QFETCH(bool, damaged);
        const QString name = nextName("alice");
        QString path;
        {
            Person alice(name);
            QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
            QCOMPARE(alice.keys()->storeState(), ContactKeys::StoreState::Fresh);
            QVERIFY(!alice.keys()->takeLossWarning());
            path = alice.keys()->path();
            alice.client.client->stop();
        }
        QVERIFY(QFile::exists(path));
        if (damaged) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray content = file.readAll();
            content.replace("known", "knovn");
            file.resize(0);
            file.write(content);
        } else {
            QVERIFY(QFile::remove(path));
        }
        // Meanwhile the server hands out its own key for bob.
        QVERIFY(m_server->organisation().swapPublicKey(kBob, impostorKey()));

        ScriptedPrompt prompts;
        Person alice(name);
        QVERIFY(alice.client.signIn(*m_server, "alice", "alice-pass"));
        QCOMPARE(alice.keys()->storeState(),
                 damaged ? ContactKeys::StoreState::Damaged : ContactKeys::StoreState::Missing);
        QVERIFY(alice.keys()->takeLossWarning());
        QCOMPARE(QFile::exists(path + QStringLiteral(".damaged")), damaged);
        QCOMPARE(alice.keys()->state(kBob), ContactKeys::KeyState::Unconfirmed);
        ContactKeysBox box(alice.keys(), alice.client.contacts.get());
        QVERIFY(box.storeWarning()->isVisibleTo(&box));
        QVERIFY(box.changedList()->count() >= 1);

        // The dialog's new key is alice's alone until she saw the notice.
        UserMessageWidget *dialog = alice.dialogWith(kBob);
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->framesOf("saveGroupKey").size(), 1, QuorvelTest::kEventWait);
        QCOMPARE(m_server->framesOf("saveGroupKey").first().json.value("user_group_key").toString(),
                 QString());
        prompts.clickNext(QStringLiteral("Отмена"));
        type(dialog, QStringLiteral("кому?"));
        QCOMPARE(prompts.titles(), QStringList {QStringLiteral("Код безопасности изменился")});
        QVERIFY(prompts.seen().first().text.contains(QStringLiteral("утрачены")));
        QCOMPARE(wrappedFor(framesFrom(*m_server, kAlice), kImpostorPair), 0);
    }
};

QUORVEL_TEST_MAIN(TestKeyChangesEndToEnd)

} // namespace KeyChangesTest
#include "tst_e2e_key_changes.moc"
