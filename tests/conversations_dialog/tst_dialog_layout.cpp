// The dialog pane's controls without a server: which buttons and menu
// entries each pane offers, the authorization lock, the settings menu's
// commands and its group sub-menu, quoting, drops and the contact's name.

#include "ChatView.h"
#include "ContactList.h"
#include "Parameters.h"
#include "QZKLabel.h"
#include "ScriptedPrompt.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "ZKTextEdit.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Puts the dialog pane on a contact store filled from JSON in memory and checks what it shows,
// emits and refuses. A test first calls load(), which replaces the shared store and crypt objects,
// and then pane(), which looks the contact up in that store, so the order matters. Signals are
// caught by spies, message boxes are answered by a ScriptedPrompt, and dropped files end in a list
// instead of being sent. The settings singleton is shared by the whole run, so a test that changes
// it also puts it back.
constexpr int kMe = 1;
constexpr int kBob = 2;

// Only Bob's authorization and name vary; Alice stays "authed" throughout. Bob sits in group 3,
// which is why "Свои" is missing from his list of groups to move to.
QJsonObject contactList(const QString &bobAuth, const QString &bobName = QStringLiteral("Bob"))
{
    const QJsonArray users {
        QJsonObject {{"id", kMe}, {"name", "Alice"}, {"login", "alice"}, {"auth", "authed"}, {"group_id", 0}},
        QJsonObject {{"id", kBob}, {"name", bobName}, {"login", "bob"}, {"auth", bobAuth}, {"group_id", 3}},
    };
    // Group ids equal to the menu's command data: 0 and 2 must move, nothing else.
    const QJsonArray groups {QJsonObject {{"id", 2}, {"name", "Очистка"}},
                             QJsonObject {{"id", 3}, {"name", "Свои"}},
                             QJsonObject {{"id", 4}, {"name", "Файлы"}}};
    return {{"command", "contact_list"}, {"users", users}, {"groups", groups}, {"chats", QJsonArray()}};
}

// A pane whose file sending only records what it was given.
class RecordingPane : public UserMessageWidget
{
public:
    using UserMessageWidget::UserMessageWidget;
    // Paths in the order the pane handed them over, so a comparison also checks the sequence.
    QStringList sent;

    // dropEvent() is protected in QWidget; this lets a test hand over a prepared event directly,
    // with no drag session.
    void drop(QDropEvent *event) { dropEvent(event); }

protected:
    void sendLocalFile(const QString &path) override { sent.append(path); }
};

// Keeps the menu's order, so a comparison checks positions as well as texts. An entry that opens a
// sub-menu is listed by that menu's title.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->menu() ? action->menu()->title() : action->text());
    return texts;
}

} // namespace

class TestDialogLayout : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ContactList> m_store;
    // Built with a raw pointer to the store. Being declared after m_store, it is destroyed before
    // it when the test object goes.
    std::unique_ptr<ZK_Crypt> m_crypt;

    // Returns a pane without a parent, so the caller owns it: most tests wrap it in a unique_ptr,
    // while those about its destruction keep a plain pointer or a QPointer. load() must have run,
    // since m_store is dereferenced here.
    RecordingPane *pane(int peer)
    {
        UserMessageWidget::Services services;
        services.contacts = m_store.get();
        services.crypt = m_crypt.get();
        // There is no server in these tests, so the pane is told the link is always open;
        // otherwise a closed link could be the reason for a refusal.
        services.linkOpen = [] { return true; };
        auto *widget = new RecordingPane(m_store->findUserById(peer), services);
        widget->resize(700, 500);
        return widget;
    }

    // Starts from a fresh store, so nothing a previous test changed in its contacts carries over.
    // The crypt object comes last because it takes the pointer to the new store.
    void load(const QString &bobAuth, const QString &bobName = QStringLiteral("Bob"))
    {
        m_store = std::make_unique<ContactList>();
        m_store->loadContactList(contactList(bobAuth, bobName), kMe);
        m_crypt = std::make_unique<ZK_Crypt>(nullptr, m_store.get());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QuorvelSettings::Parameters::getInstance()->setId(kMe);
        // A conference address has to be present for conf_btn_chat to exist, which the contact
        // rows of buttonsAndMenu rely on.
        QuorvelSettings::Parameters::getInstance()->setServerInfo({{"BBB_URL", "https://rooms.example/"}});
    }

    void buttonsAndMenu_data()
    {
        QTest::addColumn<int>("peer");
        QTest::addColumn<QString>("auth");
        QTest::addColumn<int>("listType");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("menu");

        // Listed in the order in which buttonsAndMenu looks the names up, not in the order on
        // screen; the two lists must stay in step.
        const QStringList dialogButtons {"btn_combo_box", "btn_msg",   "call_btn",
                                         "conf_btn_chat", "send_file", "send_msg"};
        // The peer is the user's own id, so calls, conferences, deletion, read marks and moving to
        // a group all drop out.
        QTest::newRow("favourites") << kMe << "authed" << 0
                                    << QStringList {"btn_combo_box", "btn_msg", "send_file"}
                                    << QStringList {"Очистить переписку", "Файлы чата"};
        QTest::newRow("authorised contact")
            << kBob << "authed" << 0 << dialogButtons
            << QStringList {"Удалить", "Очистить переписку", "Пометить как прочитанное", "Файлы чата",
                            "Переместить в группу"};
        // Differs from the authorised row only by the extra first entry that asks for
        // authorization; the buttons are present even though the dialog is locked.
        QTest::newRow("request sent")
            << kBob << "requested" << 0 << dialogButtons
            << QStringList {"Запросить авторизацию",    "Удалить",    "Очистить переписку",
                            "Пометить как прочитанное", "Файлы чата", "Переместить в группу"};
        // List type 3 removes "Удалить" and leaves the rest of the authorised contact's menu as it
        // was.
        QTest::newRow("conversations list has no delete")
            << kBob << "authed" << 3 << dialogButtons
            << QStringList {"Очистить переписку", "Пометить как прочитанное", "Файлы чата",
                            "Переместить в группу"};
    }

    void buttonsAndMenu()
    {
        QFETCH(int, peer);
        QFETCH(QString, auth);
        QFETCH(int, listType);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, menu);
        load(auth);
        m_store->setContactListType(listType);
        std::unique_ptr<RecordingPane> widget(pane(peer));

        QStringList names;
        // findChild() gives null for a button the pane did not create, so names ends up holding
        // just the existing ones, in this fixed order.
        for (const char *name :
             {"btn_combo_box", "btn_msg", "call_btn", "conf_btn_chat", "send_file", "send_msg"})
            if (widget->findChild<QZKLabel *>(name))
                names.append(QLatin1String(name));
        QCOMPARE(names, buttons);
        // The user's own dialog is titled "Избранное", not "Alice", although the store has that
        // name.
        QCOMPARE(widget->findChild<QLabel *>("un")->text(),
                 peer == kMe ? QStringLiteral("Избранное") : QStringLiteral("Bob"));
        widget->rebuildSettingsMenu();
        QCOMPARE(menuTexts(widget->settingsMenu()), menu);
    }

    void noConferenceWithoutService()
    {
        // Cleared before the pane is built, because the check is about which buttons the new pane
        // gets.
        QuorvelSettings::Parameters::getInstance()->setServerInfo({{"BBB_URL", ""}});
        load("authed");
        std::unique_ptr<RecordingPane> widget(pane(kBob));
        QVERIFY(!widget->findChild<QZKLabel *>("conf_btn_chat"));
        // The singleton outlives this test, so the address goes back for the slots that run after
        // it.
        QuorvelSettings::Parameters::getInstance()->setServerInfo({{"BBB_URL", "https://rooms.example/"}});
    }

    void lockAndItsLifting_data()
    {
        // Both values are plain strings here; only "requested" has a placeholder of its own, and
        // the other rows share one text.
        QTest::addColumn<QString>("auth");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("requested") << "requested"
                                   << "Запрос авторизации отправлен";
        QTest::newRow("temporary") << "temporary"
                                   << "Требуется авторизация";
        QTest::newRow("deleted") << "deleted"
                                 << "Требуется авторизация";
        QTest::newRow("undefined") << ""
                                   << "Требуется авторизация";
    }

    // Goes through both states on a single pane. The second contact list is loaded into the same
    // store, since load() would create another store that this pane knows nothing about.
    void lockAndItsLifting()
    {
        QFETCH(QString, auth);
        QFETCH(QString, placeholder);
        load(auth);
        std::unique_ptr<RecordingPane> widget(pane(kBob));
        TestSupport::ScriptedPrompt prompt;
        QSignalSpy calls(widget.get(), &UserMessageWidget::sgRequestCall);

        QCOMPARE(widget->editor()->placeholderText(), placeholder);
        QVERIFY(!widget->findChild<QWidget *>("messanger_footer")->isEnabled());
        // The locked call button still reacts to a click: it explains itself in a box and emits no
        // call request.
        QTest::mouseClick(widget->findChild<QZKLabel *>("call_btn"), Qt::LeftButton);
        QCOMPARE(calls.count(), 0);
        QCOMPARE(prompt.titles(), QStringList {"Пользователь не авторизирован"});
        QCOMPARE(prompt.seen().first().text, QStringLiteral("Для совершения вызова необходима авторизация"));

        // Authorised by any road (here a reloaded contact list), the lock lifts.
        m_store->loadContactList(contactList("authed"), kMe);
        // Nothing redraws the pane and no events are processed after the reload, so the lock must
        // already be lifted when loadContactList() returns.
        QVERIFY(widget->findChild<QWidget *>("messanger_footer")->isEnabled());
        QCOMPARE(widget->editor()->placeholderText(), QString());
        QTest::mouseClick(widget->findChild<QZKLabel *>("call_btn"), Qt::LeftButton);
        QCOMPARE(calls.count(), 1);
        // The signal's first argument is the contact's id, here 2.
        QCOMPARE(calls.first().first().toInt(), kBob);
    }

    void groupWithCommandIdOnlyMoves_data()
    {
        // Both ids are groups from contactList(). Group 3 could not serve as a row, because Bob is
        // already in it and the sub-menu leaves it out.
        QTest::addColumn<int>("groupId");
        QTest::newRow("id of clear history") << 2;
        QTest::newRow("id of chat files") << 4;
    }

    // A group's choice reaches the settings menu's triggered too: it must never
    // run the command whose data equals the group id.
    void groupWithCommandIdOnlyMoves()
    {
        QFETCH(int, groupId);
        load("authed");
        std::unique_ptr<RecordingPane> widget(pane(kBob));
        // isVisible() is false for children of a hidden window, so the last check needs the pane
        // on screen.
        widget->show();
        TestSupport::ScriptedPrompt prompt;
        QSignalSpy moves(widget.get(), &UserMessageWidget::sgMoveUserToGroup);
        QSignalSpy clears(widget.get(), &UserMessageWidget::sgDeleteHistory);
        widget->rebuildSettingsMenu();
        // The sub-menu is found by object name below the menu just rebuilt, so it has to be
        // fetched after rebuildSettingsMenu().
        QMenu *groups = widget->settingsMenu()->findChild<QMenu *>("move_to_group_menu");
        QVERIFY(groups);
        // Every group but the contact's own.
        QCOMPARE(menuTexts(groups), QStringList({"Без группы", "Очистка", "Файлы"}));
        QAction *choice = nullptr;
        for (QAction *action : groups->actions())
            if (action->data().toInt() == groupId)
                choice = action;
        QVERIFY(choice);
        choice->trigger();
        // Gives queued reactions a chance to run before the checks that nothing else happened.
        QCoreApplication::processEvents();

        // One move with the contact's id first and the group's second, for example 2 and 4 for
        // "Файлы".
        QCOMPARE(moves.count(), 1);
        QCOMPARE(moves.first().at(0).toInt(), kBob);
        QCOMPARE(moves.first().at(1).toInt(), groupId);
        // Traces a wrongly run command would leave: a clear request, a confirmation box, or the
        // files panel in place of the conversation.
        QCOMPARE(clears.count(), 0);
        QVERIFY(prompt.seen().isEmpty());
        QVERIFY(widget->contentWidget()->isVisible());
    }

    void menuCommands()
    {
        load("authed");
        std::unique_ptr<RecordingPane> widget(pane(kBob));
        widget->show();
        TestSupport::ScriptedPrompt prompt;
        QSignalSpy marks(widget.get(), &UserMessageWidget::sgMarkReaded);
        QSignalSpy deletes(widget.get(), &UserMessageWidget::sgContactDelete);
        QSignalSpy clears(widget.get(), &UserMessageWidget::sgDeleteHistory);
        // Rebuilds the menu each time, then triggers the entry carrying the command's number.
        // Sub-menu entries are skipped, as data that was never set converts to 0 and could match a
        // command by accident.
        auto run = [&](UserMessageWidget::MenuCommand command) {
            widget->rebuildSettingsMenu();
            for (QAction *action : widget->settingsMenu()->actions())
                if (!action->menu() && action->data().toInt() == command)
                    action->trigger();
        };

        run(UserMessageWidget::CommandMarkRead);
        QCOMPARE(marks.count(), 1);
        // The menu entry names no particular messages: the list of ids in the second argument is
        // empty.
        QCOMPARE(marks.first().at(1).value<QList<int>>(), QList<int>());

        // Answers are queued before the command that opens the box. Clearing is refused and
        // deletion confirmed, so exactly one of the two signals may appear.
        prompt.clickNext("No");
        run(UserMessageWidget::CommandClearHistory);
        prompt.clickNext("Да");
        run(UserMessageWidget::CommandDelete);
        // Waiting for the second answer also gives the refused clearing time to show up, which
        // makes the zero count below meaningful.
        QTRY_COMPARE(deletes.count(), 1);
        QCOMPARE(clears.count(), 0);
        QCOMPARE(prompt.titles(), QStringList({"Очистить переписку", "Удаление контакта"}));
        QCOMPARE(prompt.seen().first().buttons, QStringList({"Да", "No"}));

        run(UserMessageWidget::CommandChatFiles);
        // The files panel and the conversation take turns: showing one hides the other.
        QVERIFY(widget->filesPanel()->isVisible());
        QVERIFY(!widget->contentWidget()->isVisible());
        widget->hide();
        widget->show(); // showing the pane returns to the conversation
        QVERIFY(!widget->filesPanel()->isVisible());
        QVERIFY(widget->contentWidget()->isVisible());
    }

    // A box's answer arriving after the pane went must not touch it.
    void answerAfterThePaneWent()
    {
        load("authed");
        // A plain pointer, because the test itself picks the moment of destruction.
        auto *widget = pane(kBob);
        TestSupport::ScriptedPrompt prompt;
        prompt.clickNext("Да");
        widget->rebuildSettingsMenu();
        for (QAction *action : widget->settingsMenu()->actions())
            if (!action->menu() && action->data().toInt() == UserMessageWidget::CommandDelete)
                action->trigger();
        // Deleted straight after the trigger, before the event loop runs again, so an answer still
        // pending is delivered by processEvents() with the pane gone.
        delete widget;
        QCoreApplication::processEvents();
        // The recorded title proves that the box did open; without it the test could pass with
        // nothing exercised.
        QCOMPARE(prompt.titles(), QStringList {"Удаление контакта"});
    }

    void quoting()
    {
        load("authed");
        std::unique_ptr<RecordingPane> widget(pane(kBob));
        widget->editor()->setPlainText("мой ответ");
        emit widget->view()->reply("> цитата");
        // The quote goes above what was already typed, on its own line, and the cursor ends after
        // the reply: 8 characters, a line break and 9 more put it at 18.
        QCOMPARE(widget->editor()->toPlainText(), QStringLiteral("> цитата\nмой ответ"));
        QCOMPARE(widget->editor()->textCursor().position(), widget->editor()->toPlainText().size());
    }

    void drops_data()
    {
        QTest::addColumn<QString>("auth");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("handled");
        // One drop passes on 32 files at most, so the last 8 of these 40 are left out.
        QTest::newRow("forty on an authorised dialog") << "authed" << 40 << 32;
        QTest::newRow("three") << "authed" << 3 << 3;
        // Nothing is sent from a locked dialog, yet drops() expects the event itself to be
        // accepted in this row too.
        QTest::newRow("unauthorised") << "requested" << 5 << 0;
    }

    void drops()
    {
        QFETCH(QString, auth);
        QFETCH(int, files);
        QFETCH(int, handled);
        load(auth);
        std::unique_ptr<RecordingPane> widget(pane(kBob));
        TestSupport::ScriptedPrompt prompt;
        prompt.clickNext(QStringLiteral("Отправить"));
        // Removes the files when the test returns, so they exist for as long as the pane may still
        // be working through them.
        QTemporaryDir folder;
        QList<QUrl> urls;
        QStringList expected;
        for (int i = 0; i < files; ++i) {
            const QString path = folder.filePath(QStringLiteral("file%1.txt").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            urls.append(QUrl::fromLocalFile(path));
            // The first files win: with 40 dropped and 32 handled, file0 to file31 are expected,
            // in that order.
            if (i < handled)
                expected.append(path);
        }
        QMimeData data;
        data.setUrls(urls);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starts the event as refused, so that the accepted state checked below can only come from
        // the pane's handler.
        drop.ignore();
        widget->drop(&drop);
        QVERIFY(drop.isAccepted());
        // Each file goes on its own turn: wait for the last one, then make
        // sure nothing beyond the limit follows.
        QTRY_COMPARE(widget->sent.size(), handled);
        // For the unauthorised row the wait above succeeds at once with zero files, so this pause
        // is what would reveal a file sent by mistake.
        QTest::qWait(50);
        QCOMPARE(widget->sent, expected);
    }

    void nameIsPlainText()
    {
        load("authed", "<b>Bob</b> & <i>co</i>");
        std::unique_ptr<RecordingPane> widget(pane(kBob));
        auto *name = widget->findChild<QLabel *>("un");
        widget->show();
        QVERIFY(name->isVisible());
        // A QLabel guesses the format by default and would render these tags as markup. text()
        // returns the raw string either way, so the format has to be checked separately.
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(name->text(), QStringLiteral("<b>Bob</b> & <i>co</i>"));
    }

    void presence()
    {
        load("authed");
        std::unique_ptr<RecordingPane> widget(pane(kBob));
        // The same object the pane was built on, so changing its status here is what
        // drawChatStatus() picks up.
        ZK_User *bob = m_store->findUserById(kBob);
        QWidget *info = widget->findChild<QWidget *>("head_info");
        bob->setStatus(CLDeclarations::Offline);
        widget->drawChatStatus();
        QCOMPARE(info->property("status").toString(), QStringLiteral("offline"));
        bob->setStatus(CLDeclarations::Online);
        widget->drawChatStatus();
        QCOMPARE(info->property("status").toString(), QStringLiteral("online"));
    }

    void paneGoesWithItsContact()
    {
        load("authed");
        // A QPointer turns null when the object dies. A unique_ptr would delete the pane a second
        // time after it has removed itself.
        QPointer<RecordingPane> widget(pane(kBob));
        m_store->loadContactList({{"command", "contact_list"},
                                  {"users", QJsonArray {QJsonObject {{"id", kMe}, {"name", "Alice"}}}}},
                                 kMe);
        // Bob is missing from the new list. The pane may go only once the event loop runs, hence
        // the wait.
        QTRY_VERIFY(!widget);
    }
};

QUORVEL_TEST_MAIN(TestDialogLayout)
#include "tst_dialog_layout.moc"
