// The call windows with a screen reader and the keyboard alone: the
// one-to-one window and the group-call page, ringing and talking. A ringing
// call is announced (a notification shown, which Orca speaks) with the
// window's name saying who calls.

#include "Announcer.h"
#include "CallWidget.h"
#include "ChatCallWidget.h"
#include "ContactList.h"
#include "FocusMark.h"
#include "Parameters.h"
#include "RecordingSounds.h"
#include "SectionAccess.h"
#include "TestRunner.h"

#include <QPushButton>

#include <memory>

using namespace SectionAccess;

namespace {

constexpr int kBob = 2;
constexpr int kChat = 100;

QJsonObject callContacts()
{
    return QJsonObject {
        {"users",
         QJsonArray {QJsonObject {{"id", 1}, {"name", "Alice"}, {"login", "alice"}, {"auth", "authed"}},
                     QJsonObject {{"id", kBob}, {"name", "Bob"}, {"login", "bob"}, {"auth", "authed"}}}},
        {"chats",
         QJsonArray {QJsonObject {{"id", kChat}, {"name", "team chat"}, {"users", QJsonArray {1, 2}}}}}};
}

// The accessibility events sent while a test runs: their kind and the name
// of the object they are about, as a screen reader receives them.
struct HeardEvent
{
    QAccessible::Event type;
    QAccessible::Role role;
    QPointer<QObject> object;
    QString name;
};
QList<HeardEvent> g_heard;
QAccessible::UpdateHandler g_previous = nullptr;

void hear(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    g_heard << HeardEvent {event->type(), iface ? iface->role() : QAccessible::NoRole, event->object(),
                           iface ? iface->text(QAccessible::Name) : QString()};
    if (g_previous)
        g_previous(event);
}

// The announcements spoken in the window of `window` so far: notifications
// that came into view (each is a child of the window). What is said is
// gathered for a moment (Announcer::kGatherMs) before it is spoken.
QStringList alertsAbout(QWidget *window)
{
    QStringList names;
    for (const HeardEvent &event : qAsConst(g_heard)) {
        auto *widget = qobject_cast<QWidget *>(event.object.data());
        if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification && widget
            && widget->window() == window)
            names << event.name;
    }
    return names;
}

} // namespace

class TestCallsAccess : public QObject
{
    Q_OBJECT

private:
    ContactList m_contacts;
    std::unique_ptr<QuorvelSettings::Parameters> m_parameters;

private Q_SLOTS:
    void initTestCase()
    {
        AccessibilityAudit::activate();
        FocusMark::install();
        g_previous = QAccessible::installUpdateHandler(hear);
        m_contacts.loadContactList(callContacts(), 1);
        m_parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
    }
    void cleanupTestCase() { QAccessible::installUpdateHandler(g_previous); }
    void init() { g_heard.clear(); }

    // Ringing: the alert names the call and the caller; the two buttons are
    // named and answer with their press action; Tab reaches both.
    void oneToOneRingingAndTalking()
    {
        Calls::CallWidget window;
        window.setDirectory(&m_contacts, m_parameters.get());
        window.setSounds(new RecordingSounds);
        window.showIncomingCall(kBob, false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The call window is a window to a screen reader, not a pane.
        const QAccessible::Role role = QAccessible::queryAccessibleInterface(&window)->role();
        QVERIFY2(role == QAccessible::Window || role == QAccessible::Dialog,
                 qPrintable(QString::number(role)));
        QTRY_COMPARE(alertsAbout(&window).size(), 1);
        const QStringList alerts = alertsAbout(&window);
        QCOMPARE(alerts.size(), 1);
        QVERIFY2(alerts.first().startsWith(QStringLiteral("Входящий вызов: ")), qPrintable(alerts.first()));
        QVERIFY2(alerts.first().contains(QStringLiteral("bob"))
                     || alerts.first().contains(QStringLiteral("Bob")),
                 qPrintable(alerts.first()));
        QCOMPARE(QAccessible::queryAccessibleInterface(&window)->text(QAccessible::Name), alerts.first());
        QCOMPARE(Announcer::lastAnnouncement(&window), alerts.first());
        // It opens on declining: a key typed as it comes up does not answer.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Отклонить"));

        SECTION_NO_PROBLEMS(&window);
        SECTION_FIND(reject, &window, QAccessible::PushButton, QStringLiteral("Отклонить"));
        SECTION_FIND(accept, &window, QAccessible::PushButton, QStringLiteral("Принять"));
        tabInto(&window);
        const AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(&window);
        SECTION_WALK_OK(walk);
        QCOMPARE(visitedNames(walk).size(), 2);

        QSignalSpy accepted(&window, &Calls::CallWidget::requestAccept);
        act(accept, QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(accepted.count(), 1);

        // Talking: the red button ends the call, and says so.
        window.connectionEstablished();
        QVERIFY(alertsAbout(&window).size() == 1);
        SECTION_FIND(hangup, &window, QAccessible::PushButton, QStringLiteral("Завершить звонок"));
        // Nothing about it still says it declines.
        QCOMPARE(hangup->text(QAccessible::Description), QStringLiteral("Завершить звонок"));
        QVERIFY(QAccessible::queryAccessibleInterface(&window)
                    ->text(QAccessible::Name)
                    .endsWith(QStringLiteral("Соединение установлено")));
        QSignalSpy rejected(&window, &Calls::CallWidget::requestReject);
        act(hangup, QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(rejected.count(), 1);
    }

    // How a one-to-one call ended is said once, in the window the person is
    // back in: a call that rang here unanswered until the caller gave up is
    // missed, a talk's end says its length; declined here, nothing more.
    void callEndIsSaid_data()
    {
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("endedHere");
        QTest::addColumn<QString>("said");
        QTest::newRow("missed") << true << false << false << QStringLiteral("Пропущенный вызов от Bob.");
        QTest::newRow("declined here") << true << false << true << QString();
        QTest::newRow("talked, ended by the other side")
            << true << true << false << QStringLiteral("Звонок с Bob завершён, длительность 00:00:00.");
        QTest::newRow("talked, hung up here")
            << false << true << true << QStringLiteral("Звонок с Bob завершён, длительность 00:00:00.");
        QTest::newRow("outgoing, no answer") << false << false << false << QString();
    }
    void callEndIsSaid()
    {
        QFETCH(bool, incoming);
        QFETCH(bool, answered);
        QFETCH(bool, endedHere);
        QFETCH(QString, said);
        QWidget main;
        main.resize(600, 400);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        Calls::CallWidget window;
        window.setDirectory(&m_contacts, m_parameters.get());
        window.setSounds(new RecordingSounds);
        if (incoming)
            window.showIncomingCall(kBob, false);
        else
            window.showOutcomingCall(kBob, false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (answered) {
            if (incoming) {
                SECTION_FIND(accept, &window, QAccessible::PushButton, QStringLiteral("Принять"));
                act(accept, QAccessibleActionInterface::pressAction());
            }
            window.connectionEstablished();
        }
        if (endedHere) {
            SECTION_FIND(reject, &window, QAccessible::PushButton,
                         answered ? QStringLiteral("Завершить звонок") : QStringLiteral("Отклонить"));
            QSignalSpy rejected(&window, &Calls::CallWidget::requestReject);
            act(reject, QAccessibleActionInterface::pressAction());
            QTRY_COMPARE(rejected.count(), 1);
        }
        g_heard.clear();
        window.callEnd();
        QTRY_VERIFY(window.isHidden());
        QTest::qWait(2 * Announcer::kGatherMs);
        const QStringList spoken = alertsAbout(&main);
        if (said.isEmpty()) {
            QVERIFY2(spoken.isEmpty(), qPrintable(spoken.join('|')));
        } else {
            QCOMPARE(spoken, QStringList {said});
        }
        QVERIFY(alertsAbout(&window).isEmpty());
    }

    // An outgoing call is no alert: the caller knows it rings.
    void outgoingIsNoAlert()
    {
        Calls::CallWidget window;
        window.setDirectory(&m_contacts, m_parameters.get());
        window.setSounds(new RecordingSounds);
        window.showOutcomingCall(kBob, false);
        QTest::qWait(2 * Announcer::kGatherMs);
        QVERIFY(alertsAbout(&window).isEmpty());
        QVERIFY(QAccessible::queryAccessibleInterface(&window)
                    ->text(QAccessible::Name)
                    .startsWith(QStringLiteral("Исходящий вызов: ")));
        SECTION_NO_PROBLEMS(&window);
    }

    // The group call's page: named round buttons with their actions, the
    // microphone's on/off state, the participants' panel, Tab round them.
    void groupRingingAndTalking()
    {
        Calls::ChatCallWidget window;
        window.setDirectory(&m_contacts);
        window.setSounds(new RecordingSounds);
        window.showIncomingCall(kChat, false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A window to a screen reader, as the one-to-one call's, not a pane.
        const QAccessible::Role role = QAccessible::queryAccessibleInterface(&window)->role();
        QVERIFY2(role == QAccessible::Window || role == QAccessible::Dialog,
                 qPrintable(QString::number(role)));
        QTRY_COMPARE(alertsAbout(&window),
                     QStringList {QStringLiteral("Входящий групповой звонок: team chat")});

        SECTION_NO_PROBLEMS(&window);
        SECTION_FIND(decline, &window, QAccessible::Button, QStringLiteral("Отклонить звонок"));
        SECTION_FIND(answer, &window, QAccessible::Button, QStringLiteral("Ответить"));
        Q_UNUSED(decline)
        tabInto(&window);
        AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(&window);
        SECTION_WALK_OK(walk);
        QCOMPARE(visitedNames(walk), (QStringList {"Отклонить звонок", "Ответить"}));

        QSignalSpy accepted(&window, &Calls::ChatCallWidget::requestAccept);
        act(answer, QAccessibleActionInterface::pressAction());
        QCOMPARE(accepted.count(), 1);

        window.connectionEstablished();
        window.updateConnectionState(kBob, QStringLiteral("соединение установлено"));
        QCOMPARE(alertsAbout(&window).size(), 1);
        QCOMPARE(QAccessible::queryAccessibleInterface(&window)->text(QAccessible::Name),
                 QStringLiteral("Групповой звонок: team chat: Соединение установлено"));
        SECTION_NO_PROBLEMS(&window);
        SECTION_FIND(microphone, &window, QAccessible::Button, QStringLiteral("Микрофон"));
        QVERIFY(microphone->state().checkable);
        QVERIFY(microphone->state().checked);
        QSignalSpy muted(&window, &Calls::ChatCallWidget::micStateChange);
        act(microphone, QAccessibleActionInterface::toggleAction());
        QCOMPARE(muted.count(), 1);
        QCOMPARE(muted.first().first().toBool(), false);
        QTRY_VERIFY(!microphone->state().checked);

        SECTION_FIND(participants, &window, QAccessible::Button, QStringLiteral("Информация об участниках"));
        QVERIFY(!participants->state().checked);
        act(participants, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(participants->state().checked);
        // The rows come with the list's next layout.
        QTRY_VERIFY(SectionAccess::find(&window, QAccessible::ListItem,
                                        QStringLiteral("Bob, соединение установлено")));
        SECTION_FIND(row, &window, QAccessible::ListItem, QStringLiteral("Bob, соединение установлено"));
        Q_UNUSED(row)

        tabInto(&window);
        walk = AccessibilityAudit::walkTab(&window);
        SECTION_WALK_OK(walk);
        QCOMPARE(visitedNames(walk),
                 (QStringList {"Завершить звонок", "Микрофон", "Информация об участниках",
                               "Bob, соединение установлено"}));

        SECTION_FIND(hangup, &window, QAccessible::Button, QStringLiteral("Завершить звонок"));
        QSignalSpy rejected(&window, &Calls::ChatCallWidget::requestReject);
        act(hangup, QAccessibleActionInterface::pressAction());
        QCOMPARE(rejected.count(), 1);
    }

    // The keys do what the clicks do: Space on the answer button.
    void groupAnswerWithTheKeyboard()
    {
        Calls::ChatCallWidget window;
        window.setDirectory(&m_contacts);
        window.setSounds(new RecordingSounds);
        window.showIncomingCall(kChat, false);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy accepted(&window, &Calls::ChatCallWidget::requestAccept);
        // The window opens on declining (a key typed as it comes up does not
        // answer and open the microphone); Tab reaches the answer.
        QAccessibleInterface *decline
            = QAccessible::queryAccessibleInterface(AccessibilityAudit::focusObject(&window));
        QVERIFY(decline);
        QCOMPARE(decline->text(QAccessible::Name), QStringLiteral("Отклонить звонок"));
        QTest::keyClick(&window, Qt::Key_Tab);
        QAccessibleInterface *answer
            = QAccessible::queryAccessibleInterface(AccessibilityAudit::focusObject(&window));
        QVERIFY(answer);
        QCOMPARE(answer->text(QAccessible::Name), QStringLiteral("Ответить"));
        QTest::keyClick(&window, Qt::Key_Space);
        QCOMPARE(accepted.count(), 1);
    }
};

QUORVEL_TEST_MAIN(TestCallsAccess)
#include "tst_calls_access.moc"
