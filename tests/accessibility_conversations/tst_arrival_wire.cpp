// Over the real wire: a message bob sends arrives in alice's open dialog pane
// and is spoken, with its author and text, and takes its place in the
// history's list; alice's own text is not spoken.

#include "../conversations_dialog/DialogRig.h"
#include "AccessibleEvents.h"
#include "Announcer.h"
#include "HistoryCursor.h"
#include "TestRunner.h"

#include <QtTest>

// Alice runs on the process-wide instances (WSClient, ContactList, ZK_Crypt), while bob has a
// ClientRig of his own, so both fit in one process. Each signs in and fetches the key shared with
// the other before the pane is built, because bob seals his text with the last key he holds. The
// same arrival is then checked twice, in the announcement and in the last child of the history's
// accessible list.
class TestArrivalWire : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestServer> m_server;
    std::unique_ptr<DialogRig::ClientRig> m_bob;

    WSClient *link() const { return WSClient::getInstance(); }
    ZK_User *bob() const { return ContactList::getInstance()->findUserById(2); }
    ZK_User *aliceAtBob() const { return m_bob->contacts->findUserById(1); }

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::TestKeys::prepare(2);
        AccessibleEvents::listen();
    }

    // A null handler uninstalls the one in place, so no event is recorded once the test is over.
    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }

    void arrivalIsSpoken()
    {
        QString error;
        m_server = TestSupport::TestServer::started(DialogRig::fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        QVERIFY(DialogRig::signIn(link(), *m_server, "alice", "alice-pass"));
        QVERIFY(
            DialogRig::await([this](auto done) { ZK_Crypt::getInstance()->getGroupKey(bob(), done, this); }));
        m_bob = std::make_unique<DialogRig::ClientRig>("bob");
        QVERIFY(DialogRig::signIn(m_bob->client.get(), *m_server, "bob", "bob-pass"));
        QVERIFY(DialogRig::await([this](auto done) { m_bob->crypt->getGroupKey(aliceAtBob(), done, this); }));

        auto pane = std::make_unique<UserMessageWidget>(bob());
        DialogRig::Wiring wiring(pane.get(), link(), 1);
        pane->resize(700, 500);
        pane->show();
        // The silence check below counts only after loading ends: it shows that opening the pane
        // announces nothing.
        QTRY_VERIFY(!pane->model()->isLoading());
        QVERIFY(Announcer::lastAnnouncement(pane.get()).isEmpty());

        m_bob->client->sendMessage(
            1, DialogRig::seal(QStringLiteral("Привет с провода"), aliceAtBob()->lastGroupKey()),
            aliceAtBob()->maxKeyVersion());
        const QString spoken = QStringLiteral("Новое сообщение. Борис, ");
        // The start and the end are checked apart because what stands between author and text
        // varies from run to run.
        QTRY_VERIFY(Announcer::lastAnnouncement(pane.get()).startsWith(spoken));
        QVERIFY(Announcer::lastAnnouncement(pane.get()).endsWith(QStringLiteral(": Привет с провода")));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(pane->view()->cursor());
        QVERIFY(list->child(list->childCount() - 1)
                    ->text(QAccessible::Name)
                    .startsWith(QStringLiteral("Борис, ")));

        // alice's own reply is shown, not spoken.
        const QString before = Announcer::lastAnnouncement(pane.get());
        pane->sendMessage(QStringLiteral("Слышу"));
        QTRY_VERIFY(
            list->child(list->childCount() - 1)->text(QAccessible::Name).startsWith(QStringLiteral("Вы, ")));
        QCOMPARE(Announcer::lastAnnouncement(pane.get()), before);

        // The pane goes while the link it is wired to still runs; the server goes last, after both
        // clients.
        pane.reset();
        m_bob.reset();
        link()->stop();
        m_server.reset();
    }
};

QUORVEL_TEST_MAIN(TestArrivalWire)
#include "tst_arrival_wire.moc"
