// alice's real dialog pane on the process-wide services against our server,
// bob a second client: texts both ways, a self-destructing message revealed
// and removed on both sides, and keys handed over when bob lacks a version.
// With QUORVEL_SCREENSHOT_DIR set, the dialog, favourites and locked panes
// are saved there as pictures.

#include "../conversations_dialog/DialogRig.h"

#include "ChatModel.h"
#include "ChatView.h"
#include "ContactList.h"
#include "PeerCrypto.h"
#include "QZKLabel.h"
#include "ReceivedGroupKeys.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "UserSdMessage.h"
#include "ZKTextEdit.h"
#include "ZK_User.h"

#include <QJsonDocument>
#include <QMenu>
#include <QScopeGuard>
#include <QtTest>

using namespace TestSupport;

// Server, clients and pane are created once and shared by all test functions, which QtTest runs in
// the order of their declaration. Records, keys and bob's inbox therefore carry over from one test
// to the next, and the checks mostly look at the last entry. alice works on the process-wide
// services, while bob has a rig of his own, so their keys and contacts stay apart within one
// process.
class TestEndToEndDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<DialogRig::ClientRig> m_bob;
    std::unique_ptr<UserMessageWidget> m_pane;
    std::unique_ptr<DialogRig::Wiring> m_wiring;
    // Grows over the whole run and is not cleared between tests. Waiting for a non-empty inbox()
    // therefore proves something only for the first event of a command; later waits need a further
    // condition, such as the key version in keysHandedOverToWhoLacksAVersion().
    QList<QJsonObject> m_bobInbox;

    WSClient *link() const { return WSClient::getInstance(); }
    ZK_User *bobAtAlice() const { return ContactList::getInstance()->findUserById(2); }
    ZK_User *aliceAtBob() const { return m_bob->contacts->findUserById(1); }

    // Gives one line per record, with its kind at the start, the sender as in "from 2" and the
    // text in brackets. The tests match on these parts.
    QStringList records() const { return DialogRig::recordTexts(m_pane->model()); }
    // Null when the model holds no record with this id, which is how the tests see that a message
    // is gone.
    const BaseMessage *record(int id) const { return DialogRig::findRecord(m_pane->model(), id); }

    // Replaces whatever stood in the editor, so a leftover draft cannot mix into the text that is
    // sent.
    void type(const QString &text)
    {
        m_pane->editor()->setPlainText(text);
        QTest::keyClick(m_pane->editor(), Qt::Key_Return);
    }

    // bob's client reads a text of the dialog with its own keys.
    QString bobReads(const QJsonObject &event) const
    {
        QString sealed = event.value("msg").toString();
        // The prefix covers both "newmsg_sd" and "newmsg_sd_text". In these events "msg" is a JSON
        // object whose "text" field holds the encrypted text; while the message is hidden the
        // result is an empty string.
        if (event.value("command").toString().startsWith(QLatin1String("newmsg_sd")))
            sealed = QJsonDocument::fromJson(sealed.toUtf8()).object().value("text").toString();
        const QByteArray key = aliceAtBob()->groupKey(event.value("key_version").toInt());
        // Without the key of this version there is nothing to decrypt with. The empty result is
        // what the tests take to mean that bob cannot read the message.
        return key.isEmpty() ? QString() : DialogRig::unseal(sealed, key);
    }

    // What reached bob's client, by command.
    QList<QJsonObject> inbox(const QString &command) const
    {
        // Keeps the order of arrival, so last() is the newest event of that command.
        QList<QJsonObject> out;
        for (const QJsonObject &event : m_bobInbox)
            if (event.value("command").toString() == command)
                out.append(event);
        return out;
    }

    void screenshot(QWidget *widget, const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // Handles pending layout and paint events first, so that the picture shows the present
        // state of the widget.
        QCoreApplication::processEvents();
        QVERIFY(widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private Q_SLOTS:
    // The order matters: both clients sign in, bob's signals are connected, the dialog key is made
    // and shared, and only then is the pane opened. The tests can thus start with a common key and
    // a loaded history.
    void initTestCase()
    {
        TestKeys::prepare(2);
        QString error;
        m_server = TestServer::started(DialogRig::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(DialogRig::signIn(link(), *m_server, "alice", "alice-pass"));
        m_bob = std::make_unique<DialogRig::ClientRig>("bob");
        QVERIFY(DialogRig::signIn(m_bob->client.get(), *m_server, "bob", "bob-pass"));
        // The four signals can stand in one list because they share the same signature. They all
        // end up in one inbox, where the "command" field tells them apart.
        for (auto signal : {&WSClient::messageReceived, &WSClient::messageSDReceived, &WSClient::showSDtext,
                            &WSClient::removeDialogMsgById}) {
            connect(m_bob->client.get(), signal, this,
                    [this](QJsonObject *event) { m_bobInbox.append(*event); });
        }
        // Keys handed over to bob go into his dialog with the giver, as his
        // conversation host puts them there.
        connect(m_bob->client.get(), &WSClient::gk_sent, this, [this](QJsonObject *event) {
            // The keys are applied before the event is logged, so a test that sees "gk_sent" in
            // the inbox knows that the handover has begun on bob's side.
            ReceivedGroupKeys::applyToDialog(aliceAtBob(), *event, *m_bob->crypt);
            m_bobInbox.append(*event);
        });

        // Opening the dialog makes its key when it has none.
        QVERIFY(DialogRig::await(
            [this](auto done) { ZK_Crypt::getInstance()->getGroupKey(bobAtAlice(), done, this); }));
        QVERIFY(!bobAtAlice()->lastGroupKey().isEmpty());
        // bob asks after alice has finished, so he fetches her key; the comparison below would
        // fail if he had made one of his own.
        QVERIFY(DialogRig::await([this](auto done) { m_bob->crypt->getGroupKey(aliceAtBob(), done, this); }));
        QCOMPARE(aliceAtBob()->lastGroupKey(), bobAtAlice()->lastGroupKey());

        m_pane = std::make_unique<UserMessageWidget>(bobAtAlice());
        // Connects the pane with alice's link before show(), so that the history request made on
        // opening gets through. The function passed in reads m_pane whenever it is called, so the
        // pane must outlive the wiring.
        m_wiring = std::make_unique<DialogRig::Wiring>(m_pane.get(), link(), 1,
                                                       [this] { return m_pane->isVisible(); });
        m_pane->resize(800, 600);
        m_pane->show();
        // Waits for the request first and for the end of loading second: before the request goes
        // out, the model may simply not have begun to load. Afterwards no late history can shift
        // the last record under a test.
        QTRY_VERIFY(!m_server->framesOf("historyLoad").isEmpty());
        QTRY_VERIFY(!m_pane->model()->isLoading());
    }

    void cleanupTestCase()
    {
        // Taken down in reverse order of creation: the wiring refers to the pane, and the pane
        // uses the link that is stopped last.
        m_wiring.reset();
        m_pane.reset();
        m_bob.reset();
        link()->stop();
    }

    void textsBothWays()
    {
        type(QStringLiteral("Привет, Боб!"));
        QTRY_VERIFY_WITH_TIMEOUT(!inbox("newmsg").isEmpty(), QuorvelTest::kEventWait);
        QCOMPARE(bobReads(inbox("newmsg").last()), QStringLiteral("Привет, Боб!"));
        QCOMPARE(m_pane->editor()->toPlainText(), QString());
        // From here on the model holds at least one record, which the later calls of
        // records().last() depend on.
        QTRY_VERIFY(records().join('\n').contains(QStringLiteral("[Привет, Боб!]")));

        // bob answers under the newest key he holds and names its version, so alice's pane can
        // find the matching key.
        m_bob->client->sendMessage(
            1, DialogRig::seal(QStringLiteral("Привет, Алиса"), aliceAtBob()->lastGroupKey()),
            aliceAtBob()->maxKeyVersion());
        QTRY_VERIFY_WITH_TIMEOUT(records().last().contains(QStringLiteral("from 2")),
                                 QuorvelTest::kEventWait);
        QVERIFY(records().last().contains(QStringLiteral("[Привет, Алиса]")));
        QVERIFY(records().last().startsWith(QStringLiteral("text")));
        // Seen at once: its read mark went to the server.
        QTRY_COMPARE(m_server->messages().unreadDialog(1, 2), 0);
        screenshot(m_pane.get(), QStringLiteral("dialog"));
    }

    void selfDestructingRevealedAndRemovedOnBothSides()
    {
        // Sets the mode for the next message with a countdown of 2 seconds. It applies once: after
        // sending, the pane must be back at SD_NONE.
        m_pane->setTypeMsgSD(Msg_SD_Widget::SD_ONCE, 2);
        type(QStringLiteral("исчезну через две секунды"));
        QTRY_VERIFY_WITH_TIMEOUT(!inbox("newmsg_sd").isEmpty(), QuorvelTest::kEventWait);
        const QJsonObject hidden = inbox("newmsg_sd").last();
        const int id = hidden.value("msg_id").toInt();
        QCOMPARE(bobReads(hidden), QString()); // the text comes only when revealed
        QCOMPARE(m_pane->sdMode(), int(Msg_SD_Widget::SD_NONE));
        // The sender's own record must be there before the reveal, otherwise its later removal
        // would prove nothing.
        QTRY_VERIFY(record(id));

        // bob names the other side of the dialog, alice with id 1, and the message. The server
        // then sends him the text as a separate event.
        m_bob->client->showSDMessage(1, id);
        QTRY_VERIFY_WITH_TIMEOUT(!inbox("newmsg_sd_text").isEmpty(), QuorvelTest::kEventWait);
        QCOMPARE(bobReads(inbox("newmsg_sd_text").last()), QStringLiteral("исчезну через две секунды"));
        // The lookup guards the cast, since record() may return null. The cast itself is right
        // because this id belongs to a message sent as self-destructing. On alice's side the
        // countdown starts with bob's reveal and not with the sending.
        QTRY_VERIFY(record(id) && static_cast<const UserSdMessage *>(record(id))->isCounting());

        // The countdown ends in alice's pane, which asks the server to remove it.
        QTRY_VERIFY_WITH_TIMEOUT(!record(id), QuorvelTest::kEventWait);
        QTRY_VERIFY_WITH_TIMEOUT(!inbox("remove_dialog_msg_by_id").isEmpty(), QuorvelTest::kEventWait);
        QCOMPARE(inbox("remove_dialog_msg_by_id").last().value("msg_id").toInt(), id);
        for (const StoredMessage &message : m_server->messages().dialogHistory(2, 1, 0, 100))
            QVERIFY(message.id != id);
    }

    void keysHandedOverToWhoLacksAVersion()
    {
        // An older client hands over every version it holds (with the layer
        // on, only those it may write under).
        ZK_Crypt::getInstance()->setVouching(false);
        // The switch sits on the process-wide service, so it must be turned back on for the tests
        // that follow. The guard does this even when a failed check leaves the function early.
        const auto layerOn = qScopeGuard([] { ZK_Crypt::getInstance()->setVouching(true); });
        // A newer version of the dialog's key that only alice got a copy of.
        const QByteArray newer = PeerCrypto::randomBytes(32);
        // The key is wrapped for alice's public key, and bob's copy is an empty array. The version
        // exists on the server for both, but just one of them can open it.
        const int version = m_server->organisation().addDialogKey(
            1, 2, PeerCrypto::wrapKey(newer, TestKeys::pair(0).publicPem), QByteArray(),
            QDateTime::currentDateTimeUtc());
        // The key was added behind the clients' backs, so alice has to ask again before she can
        // write under it.
        QVERIFY(DialogRig::await(
            [this](auto done) { ZK_Crypt::getInstance()->getGroupKey(bobAtAlice(), done, this); }));
        QCOMPARE(bobAtAlice()->maxKeyVersion(), version);
        QCOMPARE(bobAtAlice()->lastGroupKey(), newer);
        // bob asks too and still ends up without this version, which sets up the situation under
        // test.
        QVERIFY(DialogRig::await([this](auto done) { m_bob->crypt->getGroupKey(aliceAtBob(), done, this); }));
        QVERIFY(aliceAtBob()->groupKey(version).isEmpty());

        type(QStringLiteral("под новым ключом"));
        // The inbox already holds "newmsg" events from textsBothWays(), so the version is compared
        // as well; otherwise the wait could end on an old message.
        QTRY_VERIFY_WITH_TIMEOUT(!inbox("newmsg").isEmpty()
                                     && inbox("newmsg").last().value("key_version").toInt() == version,
                                 QuorvelTest::kEventWait);
        // Kept as a copy, so that the very same event can be read again after the keys have been
        // handed over.
        const QJsonObject unreadable = inbox("newmsg").last();
        QCOMPARE(bobReads(unreadable), QString());

        // bob asks; alice presses "Отправить ключи" in the request's row.
        m_bob->client->requestDialogGK(1);
        QTRY_VERIFY_WITH_TIMEOUT(records().last().startsWith(QStringLiteral("gkrequest")),
                                 QuorvelTest::kEventWait);
        QZKLabel *send = nullptr;
        // The macro calls the function again until it returns true, as the request's row may be
        // built later than its record. Object name, text and visibility are checked together, so
        // that another label called "acceptButton" is not clicked by mistake.
        QTRY_VERIFY([&] {
            for (QZKLabel *label : m_pane->findChildren<QZKLabel *>("acceptButton"))
                if (label->text() == QStringLiteral("Отправить ключи") && label->isVisible())
                    send = label;
            return send != nullptr;
        }());
        screenshot(m_pane.get(), QStringLiteral("dialog-key-request"));
        QTest::mouseClick(send, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(!inbox("gk_sent").isEmpty(), QuorvelTest::kEventWait);
        // Polled separately from the event: the key may be in place only some time after "gk_sent"
        // arrives.
        QTRY_COMPARE_WITH_TIMEOUT(aliceAtBob()->groupKey(version), newer, QuorvelTest::kEventWait);
        QCOMPARE(bobReads(unreadable), QStringLiteral("под новым ключом"));
        QTRY_VERIFY(records().last().startsWith(QStringLiteral("gksent")));
    }

    void favouritesAndLockPictures()
    {
        if (!qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR").isEmpty()) {
            m_pane->rebuildSettingsMenu();
            // popup() returns at once, unlike exec(), so the test can go on, take the picture and
            // hide the menu again.
            m_pane->settingsMenu()->popup(m_pane->mapToGlobal(QPoint(500, 50)));
            QTest::qWait(200);
            screenshot(m_pane->settingsMenu(), QStringLiteral("settings-menu"));
            m_pane->settingsMenu()->hide();
            m_pane->openMenuMsgTimeLive();
            QTest::qWait(200);
            screenshot(m_pane->findChild<QMenu *>("sd_menu"), QStringLiteral("self-destruct-menu"));
            m_pane->findChild<QMenu *>("sd_menu")->hide();
        }

        // A dialog with one's own user serves as the favourites. The locals are declared widget
        // first and wiring second, so the wiring is destroyed before the widget it refers to; the
        // locked pane below follows the same order.
        UserMessageWidget favourites(ContactList::myUser());
        DialogRig::Wiring favouritesWiring(&favourites, link(), 1);
        // Emits the view's signal directly, in place of a user's action. The note must then appear
        // in the model of this pane.
        emit favourites.view()->saveToFavorites(QStringLiteral("Заметка себе"));
        favourites.resize(800, 600);
        favourites.show();
        QTRY_VERIFY_WITH_TIMEOUT(
            DialogRig::recordTexts(favourites.model()).join('\n').contains(QStringLiteral("[Заметка себе]")),
            QuorvelTest::kEventWait);
        QTRY_VERIFY(!favourites.model()->isLoading());
        // One cannot call oneself, so the call button must not exist here at all, not merely be
        // hidden.
        QVERIFY(!favourites.findChild<QZKLabel *>("call_btn"));
        screenshot(&favourites, QStringLiteral("favourites"));

        ZK_User *carol = ContactList::getInstance()->findUserById(3);
        QVERIFY(carol);
        // Set before the pane is built, so that it opens in the locked state with its footer
        // disabled.
        carol->setAuthType(CLDeclarations::Requested);
        UserMessageWidget locked(carol);
        DialogRig::Wiring lockedWiring(&locked, link(), 1);
        locked.resize(800, 600);
        locked.show();
        // The newest request is examined, because the panes opened earlier have sent history
        // requests of their own.
        QTRY_COMPARE(m_server->framesOf("historyLoad").last().json.value("user_id").toInt(), 3);
        QTRY_VERIFY(!locked.model()->isLoading());
        QVERIFY(!locked.findChild<QWidget *>("messanger_footer")->isEnabled());
        screenshot(&locked, QStringLiteral("lock"));
        // The open pane must react to the changed state by itself: the footer becomes usable
        // without the pane being built anew.
        carol->setAuthType(CLDeclarations::Authed);
        QVERIFY(locked.findChild<QWidget *>("messanger_footer")->isEnabled());
    }
};

QUORVEL_TEST_MAIN(TestEndToEndDialog)
#include "tst_e2e_dialog.moc"
