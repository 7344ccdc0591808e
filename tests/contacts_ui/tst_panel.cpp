/*
 * Drives a shown ContactListWidgetV2 over a real ContactList and checks what a user would meet:
 * the rows of each mode, clicks, search, context menus, key and mute marks, and the pixels of a
 * painted row. init() builds the store and the panel for each test function and data row, and
 * cleanup() takes them down. The tests act through mouse and key events, menu actions or the
 * panel's own methods, then read the result back from the proxies, the source models or signal
 * spies. Settings that live outside the panel, such as server parameters, font and text scale, are
 * shared by the whole process, so they are set back before the next test relies on them.
 */
#include "CLWv2ChatsProxyModel.h"
#include "CLWv2ContactsProxyModel.h"
#include "CLWv2GroupsProxyModel.h"
#include "ContactKeys.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "ContactRowSpeech.h"
#include "PanelFixture.h"
#include "Parameters.h"
#include "QuietRules.h"
#include "ScriptedPrompt.h"
#include "SearchList.h"
#include "SearchProxyModel.h"
#include "TestRunner.h"
#include "TextScale.h"
#include "ZKSearchLineEdit.h"
#include "ZKTextIconButton.h"
#include "ZK_Chat.h"
#include "ZK_Group.h"
#include "ZK_User.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

// Lets a Mode travel inside a QVariant, which the data columns and QFETCH below depend on.
Q_DECLARE_METATYPE(ContactListWidgetV2::Mode)

namespace {

// Reads the display text of column 0 in model order. Given a proxy, it therefore shows what is
// left after filtering and in sorted order, not what the source model holds.
QStringList panelRows(const QAbstractItemModel *model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// Gives the first row with this text, or -1 when there is none; index(-1, 0) then yields an
// invalid index, which is how click() notices a missing row.
int rowNamed(const QAbstractItemModel *model, const QString &name)
{
    return panelRows(model).indexOf(name);
}

// Lists the entries of this one menu. Those of a submenu are read by passing the submenu itself,
// as the move and mute tests do.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// A Qt message handler is a plain function that cannot carry a pointer to the test object, so the
// captured lines are kept in a global. Clear it before capturing.
QStringList g_infoLines;

// While this is installed, messages of other types are dropped, so it should stay in place just
// for the step being measured.
void captureInfo(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtInfoMsg)
        g_infoLines << text;
}

} // namespace

class TestPanel : public QObject
{
    Q_OBJECT

private:
    // Both objects are made anew by init(). The panel is handed the store's pointer, so the store
    // has to outlive it.
    ContactList *m_store = nullptr;
    ContactListWidgetV2 *m_panel = nullptr;

    // Writes to the process-wide Parameters instance, which outlives the test. init() calls this
    // with (false, 0), so a value set in one test does not leak into the next.
    void setServer(bool hiddenLogins, int searchLength)
    {
        QuorvelSettings::Parameters::getInstance()->setServerInfo(
            QJsonObject {{"HIDDEN_LOGINS", hiddenLogins}, {"SEARCH_LENGTH", searchLength}});
    }
    QModelIndex indexOf(const QString &name) const
    {
        const QAbstractItemModel *model = m_panel->listView()->model();
        return model->index(rowNamed(model, name), 0);
    }
    // Sends a real mouse click to the middle of the row, in viewport coordinates as visualRect()
    // gives them. A failing QVERIFY2 in here leaves just this helper: the test is marked as
    // failed, but its remaining lines still run.
    void click(const QString &name)
    {
        const QModelIndex index = indexOf(name);
        QVERIFY2(index.isValid(), qPrintable(name));
        QListView *view = m_panel->listView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    // Opens the menu for a row, copies the entry texts and hides it again, so no popup is left on
    // screen to take the next mouse events.
    QStringList menuFor(const QString &name)
    {
        const QModelIndex index = indexOf(name);
        m_panel->contextMenuShow(index, QPoint(10, 10));
        const QStringList texts = actionTexts(m_panel->contextMenu());
        m_panel->contextMenu()->hide();
        return texts;
    }
    // Returns the entry with exactly this text, or nullptr when the row's menu lacks it. The menu
    // is left open so that the caller can trigger the action or go into its submenu; callers that
    // go on using the panel hide it themselves.
    QAction *menuAction(const QString &name, const QString &text)
    {
        m_panel->contextMenuShow(indexOf(name), QPoint(10, 10));
        for (QAction *action : m_panel->contextMenu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        setServer(false, 0);
        m_store = new ContactList;
        m_store->loadContactList(PanelFixture::contactListJson(), 1);
        m_panel = new ContactListWidgetV2;
        // The panel does not search the store directly: it emits this signal with a callback, and
        // the slot answers at once by passing the store in. Without this connection the search
        // tests would have no local results.
        connect(m_panel, &ContactListWidgetV2::sgGetLocalSearch, this,
                [this](const std::function<void(ContactList *)> &getLocal) { getLocal(m_store); });
        m_panel->setData(m_store);
        m_panel->resize(360, 700);
        m_panel->show();
        // Row rectangles and isVisible() mean something only once the window is on screen, so the
        // tests wait for that here.
        QVERIFY(QTest::qWaitForWindowExposed(m_panel));
    }
    void cleanup()
    {
        // The panel goes first because it was given a pointer to the store.
        delete m_panel;
        delete m_store;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void startsInContacts()
    {
        QCOMPARE(m_panel->mode(), ContactListWidgetV2::Contacts);
        QVERIFY(m_panel->toggleBar()->isVisible());
        QVERIFY(m_panel->contactsButton()->isChecked());
        QVERIFY(!m_panel->createChatButton()->isVisible());
        QVERIFY(!m_panel->createGroupButton()->isVisible());
        QCOMPARE(m_panel->listView()->model(), m_panel->contactsProxy());
    }

    // For each mode, says which of the two create buttons is shown and whether the toggle bar is.
    // The bar belongs to contacts and groups, between which it switches; chats and search hide it.
    void modes_data()
    {
        QTest::addColumn<ContactListWidgetV2::Mode>("mode");
        QTest::addColumn<bool>("createChat");
        QTest::addColumn<bool>("createGroup");
        QTest::addColumn<bool>("toggle");
        QTest::newRow("contacts") << ContactListWidgetV2::Contacts << false << false << true;
        QTest::newRow("groups") << ContactListWidgetV2::Groups << false << true << true;
        QTest::newRow("chats") << ContactListWidgetV2::Chats << true << false << false;
        QTest::newRow("search") << ContactListWidgetV2::Search << false << false << false;
    }
    void modes()
    {
        QFETCH(ContactListWidgetV2::Mode, mode);
        QFETCH(bool, createChat);
        QFETCH(bool, createGroup);
        QFETCH(bool, toggle);
        m_panel->setMode(mode);
        QCOMPARE(m_panel->createChatButton()->isVisible(), createChat);
        QCOMPARE(m_panel->createGroupButton()->isVisible(), createGroup);
        QCOMPARE(m_panel->toggleBar()->isVisible(), toggle);
        QCOMPARE(m_panel->listView()->model(), m_panel->currentProxy());
        // Each row makes one mode change from the starting mode, so the mode before it is
        // Contacts, and the contacts row expects the same although nothing changed.
        QCOMPARE(m_panel->previousMode(), ContactListWidgetV2::Contacts);
    }

    void toggleButtons()
    {
        m_panel->groupsButton()->click();
        QCOMPARE(m_panel->mode(), ContactListWidgetV2::Groups);
        QVERIFY(m_panel->createGroupButton()->isVisible());
        QCOMPARE(panelRows(m_panel->groupsProxy()).size(), 2); // every group collapsed
        m_panel->groupsButton()->click(); // already checked: nothing changes
        QCOMPARE(m_panel->mode(), ContactListWidgetV2::Groups);
        // If the repeated click had counted as a change, previousMode() would now read Groups.
        QCOMPARE(m_panel->previousMode(), ContactListWidgetV2::Contacts);
        m_panel->contactsButton()->click();
        QCOMPARE(m_panel->mode(), ContactListWidgetV2::Contacts);
    }

    void clicksOpenConversations()
    {
        QSignalSpy opened(m_panel, &ContactListWidgetV2::sgOpenChat);
        click(QStringLiteral("bob"));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.last().first().value<ZKBaseChat *>(), m_store->findUserById(2));

        m_panel->setMode(ContactListWidgetV2::Groups);
        // A click on a group row opens it: the two collapsed groups become three rows, with bob
        // right below Work. The second click on Work further down closes it and brings back two
        // rows.
        click(QStringLiteral("Work"));
        QCOMPARE(panelRows(m_panel->groupsProxy()),
                 (QStringList {QStringLiteral("Без группы"), "Work", "bob"}));
        click(QStringLiteral("bob"));
        // The count went from 1 to 2 through bob alone, so the click on the group sent no
        // sgOpenChat.
        QCOMPARE(opened.count(), 2);
        click(QStringLiteral("Work"));
        QCOMPARE(panelRows(m_panel->groupsProxy()).size(), 2);

        m_panel->setMode(ContactListWidgetV2::Chats);
        click(QStringLiteral("Favorites"));
        // Favorites is the row of the own user, id 1, and opens like a dialog with any other
        // contact.
        QCOMPARE(opened.last().first().value<ZKBaseChat *>(), m_store->findUserById(1));
        click(QStringLiteral("Team"));
        QCOMPARE(opened.last().first().value<ZKBaseChat *>(), m_store->findChatById(100));
        QCOMPARE(opened.count(), 4);
    }

    // Guards the mend: a second setData (a reconnect) adds no second set of connections.
    void oneUpdatePerStoreChange()
    {
        m_panel->setData(m_store);
        g_infoLines.clear();
        // Installed around the single store change, so that lines logged while the panel was set
        // up or by the later checks are not counted.
        const QtMessageHandler previous = qInstallMessageHandler(captureInfo);
        m_store->findUserById(2)->setUnreadCount(5);
        qInstallMessageHandler(previous);
        // One change of the unread count must log one setNewItemData line. Had the second
        // setData() doubled the connections, the same change would be handled twice and log two.
        QCOMPARE(g_infoLines.filter(QStringLiteral("setNewItemData")).size(), 1);
        QCOMPARE(
            m_panel->findItem(m_store->findUserById(2), ContactListWidgetV2::UserItem, m_panel->groupsModel())
                ->data(ContactListWidgetV2::UnreadRole)
                .toInt(),
            5);
    }

    // Guards the mend: a rebuild during a search still returns to the mode the search started from.
    void rebuildDuringSearchDoesNotStick()
    {
        m_panel->setMode(ContactListWidgetV2::Chats);
        QTest::keyClicks(m_panel->searchLine(), QStringLiteral("bo"));
        QCOMPARE(m_panel->mode(), ContactListWidgetV2::Search);
        // Rebuilds the rows while the search is on. If that step recorded Search as the mode to go
        // back to, clearing the text below would leave the panel in Search instead of Chats.
        m_panel->updateContact(m_store);
        QCOMPARE(m_panel->mode(), ContactListWidgetV2::Search);
        m_panel->searchLine()->clear();
        QCOMPARE(m_panel->mode(), ContactListWidgetV2::Chats);
    }

    void sectionModeEndsSearch()
    {
        m_panel->setMode(ContactListWidgetV2::Groups);
        QTest::keyClicks(m_panel->searchLine(), QStringLiteral("a"));
        // Leaving by setMode() has to empty the search line too, and emptying it normally returns
        // to the earlier mode. The last check makes sure that return to Groups does not override
        // the Chats asked for here.
        m_panel->setMode(ContactListWidgetV2::Chats);
        QVERIFY(m_panel->searchLine()->text().isEmpty());
        QCOMPARE(m_panel->mode(), ContactListWidgetV2::Chats);
    }

    // Rows are the full proxy content, section headings included. With logins hidden, a part such
    // as "obb" finds nothing while the whole login "Bobby" still finds bob, so a hidden login
    // cannot be pieced together by typing fragments.
    void localMatching_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hiddenLogins");
        QTest::addColumn<QStringList>("rows");
        const QString local = QStringLiteral("Найдено локально");
        const QString chats = QStringLiteral("Чаты");
        QTest::newRow("name in other case") << "BO" << false << QStringList {local, "bob"};
        QTest::newRow("part of a login") << "obb" << false << QStringList {local, "bob"};
        QTest::newRow("part of a login, logins hidden") << "obb" << true << QStringList {};
        QTest::newRow("whole login, logins hidden") << "Bobby" << true << QStringList {local, "bob"};
        QTest::newRow("never the own user") << "me" << false << QStringList {};
        QTest::newRow("chats by name, not by owner") << "tea" << false << QStringList {chats, "Team"};
        // The heading appears without a contact below it: dan counts as a match, but his row is
        // filtered out.
        QTest::newRow("undefined contacts hidden") << "dan" << false << QStringList {local};
    }
    void localMatching()
    {
        QFETCH(QString, text);
        QFETCH(bool, hiddenLogins);
        QFETCH(QStringList, rows);
        // Has to come before the typing, since the keys start the search that depends on this
        // setting.
        setServer(hiddenLogins, 0);
        QTest::keyClicks(m_panel->searchLine(), text);
        QCOMPARE(m_panel->mode(), ContactListWidgetV2::Search);
        QCOMPARE(panelRows(m_panel->searchProxy()), rows);
    }

    void serverSearchLengthGate()
    {
        // With a length of 3 the two letters "bo" stay local; the third letter sends one request,
        // and it carries the whole text "bob" rather than the last key.
        setServer(false, 3);
        QSignalSpy global(m_panel, &ContactListWidgetV2::sgGetGlobalSearch);
        QTest::keyClicks(m_panel->searchLine(), QStringLiteral("bo"));
        QCOMPARE(global.count(), 0);
        QTest::keyClicks(m_panel->searchLine(), QStringLiteral("b"));
        QCOMPARE(global.count(), 1);
        QCOMPARE(global.last().first().toString(), QStringLiteral("bob"));
    }

    // Three cases of merging a server answer into the rows. Known contacts are not repeated when
    // the local search already found something, they get the global section when it found nothing,
    // and unknown users are put after the local section.
    void serverAnswer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonArray>("results");
        QTest::addColumn<QStringList>("rows");
        const QString local = QStringLiteral("Найдено локально");
        const QString global = QStringLiteral("Найдено Глобально");
        QTest::newRow("known contacts only, local found: nothing added")
            << "bo" << QJsonArray {QJsonObject {{"id", 2}, {"name", "bob"}}} << QStringList {local, "bob"};
        // "zz" matches no local contact, so there is no local heading; the server's hit is a known
        // contact and is still listed, since otherwise the search would look empty.
        QTest::newRow("known contacts only, nothing local: section 2")
            << "zz" << QJsonArray {QJsonObject {{"id", 2}, {"name", "bob"}}} << QStringList {global, "bob"};
        // The answer brings boz before Bo, and the rows show Bo before boz, so the order comes
        // from the name and not from the answer.
        QTest::newRow("new users after the local sections, by name")
            << "bo"
            << QJsonArray {QJsonObject {{"id", 50}, {"name", "boz"}},
                           QJsonObject {{"id", 51}, {"name", "Bo"}}}
            << QStringList {local, "bob", global, "Bo", "boz"};
    }
    void serverAnswer()
    {
        QFETCH(QString, text);
        QFETCH(QJsonArray, results);
        QFETCH(QStringList, rows);
        QTest::keyClicks(m_panel->searchLine(), text);
        SearchList list(m_store);
        list.loadJson(QJsonObject {{"command", "search"}, {"search_results", results}});
        m_panel->setGlobalSearchResponse(list);
        QCOMPARE(panelRows(m_panel->searchProxy()), rows);
        // An answer after the text was cleared is dropped.
        m_panel->searchLine()->clear();
        const int before = m_panel->searchModel()->rowCount();
        m_panel->setGlobalSearchResponse(list);
        QCOMPARE(m_panel->searchModel()->rowCount(), before);
    }

    void addingServerHitAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void addingServerHitAsksFirst()
    {
        QFETCH(bool, yes);
        TestSupport::ScriptedPrompt prompt;
        // The answer is queued before the click, because the prompt is raised while the click is
        // being handled.
        prompt.clickNext(yes ? QStringLiteral("Да") : QStringLiteral("Нет"));
        // Starts the search from Groups rather than from the initial Contacts, so that the mode
        // check at the end can tell a true return from a jump to the default.
        m_panel->setMode(ContactListWidgetV2::Groups);
        QTest::keyClicks(m_panel->searchLine(), QStringLiteral("zz"));
        SearchList list(m_store);
        list.loadJson(
            QJsonObject {{"search_results", QJsonArray {QJsonObject {{"id", 50}, {"name", "zz top"}}}}});
        m_panel->setGlobalSearchResponse(list);
        QSignalSpy add(m_panel, &ContactListWidgetV2::sgAddContact);
        click(QStringLiteral("zz top"));
        QCOMPARE(prompt.seen().size(), 1);
        QCOMPARE(prompt.seen().first().title, QStringLiteral("Подтверждение действия"));
        QCOMPARE(add.count(), yes ? 1 : 0);
        // After a yes the signal carries the user's id 50 and true, and the panel goes back to
        // Groups. After a no, nothing is sent and the search stays open, so the user can pick
        // another hit.
        if (yes) {
            QCOMPARE(add.first().at(0).toInt(), 50);
            QCOMPARE(add.first().at(1).toBool(), true);
        }
        QCOMPARE(m_panel->mode(), yes ? ContactListWidgetV2::Groups : ContactListWidgetV2::Search);
    }

    void deletedContactLeavesSearch()
    {
        QTest::keyClicks(m_panel->searchLine(), QStringLiteral("bo"));
        // Takes bob's row out of the running search without a new search; the section heading
        // stays although it is now empty.
        m_panel->updateLocalSearchList(m_store->findUserById(2));
        QCOMPARE(panelRows(m_panel->searchProxy()), QStringList {QStringLiteral("Найдено локально")});
    }

    // The expected lists are exact, in menu order. No QuietRules object is given to the panel in
    // this test, and so no mute entry is listed; muteFromTheMenu() sets one and finds it.
    void menuEntries_data()
    {
        QTest::addColumn<ContactListWidgetV2::Mode>("mode");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("entries");
        const QString remove = QStringLiteral("Удалить"), move = QStringLiteral("Переместить в группу"),
                      clear = QStringLiteral("Очистить переписку"),
                      read = QStringLiteral("Пометить как прочитанное"),
                      request = QStringLiteral("Запросить авторизацию"),
                      code = QStringLiteral("Код безопасности");
        QTest::newRow("authed contact in contacts")
            << ContactListWidgetV2::Contacts << "bob" << QStringList {remove, move, code};
        QTest::newRow("requested contact in contacts")
            << ContactListWidgetV2::Contacts << "Alice" << QStringList {remove, move, code, request};
        // The same contact gets another menu in chats: removal gives way to clearing and marking
        // as read, which act on the conversation instead of the contact.
        QTest::newRow("dialog in chats")
            << ContactListWidgetV2::Chats << "bob" << QStringList {move, clear, read, code};
        QTest::newRow("favourites") << ContactListWidgetV2::Chats << "Favorites" << QStringList {clear, read};
        QTest::newRow("own chat") << ContactListWidgetV2::Chats << "Team"
                                  << QStringList {QStringLiteral("Редактировать чат"),
                                                  QStringLiteral("Удалить чат"), clear, read,
                                                  QStringLiteral("Информация о чате")};
        QTest::newRow("someone else's chat")
            << ContactListWidgetV2::Chats << "Other"
            << QStringList {QStringLiteral("Покинуть чат"), clear, read, QStringLiteral("Информация о чате")};
        QTest::newRow("group") << ContactListWidgetV2::Groups << "Work"
                               << QStringList {QStringLiteral("Изменить"), remove};
        // The default group can be neither changed nor removed, so its menu is empty.
        QTest::newRow("default group")
            << ContactListWidgetV2::Groups << QString::fromUtf8("Без группы") << QStringList {};
    }
    void menuEntries()
    {
        QFETCH(ContactListWidgetV2::Mode, mode);
        QFETCH(QString, row);
        QFETCH(QStringList, entries);
        m_panel->setMode(mode);
        QCOMPARE(menuFor(row), entries);
    }

    // A contact's key marks: verified, or a change to see, on its rows in
    // every list, said with the row; the menu opens its security code page.
    void keyMarksFollowTheKeys()
    {
        // Reads a public key from the test data in the source tree; a file that cannot be opened
        // gives an empty array.
        const auto read = [](const char *name) {
            QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/crypto/data/") + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray first = read("test-only-rsa4096-a.pub-pkcs1.pem");
        const QByteArray second = read("test-only-rsa4096-b.pub-pkcs1.pem");
        ContactKeys keys;
        // A first key for contact 2 is neither verified nor a change, hence the mark 0 expected in
        // each list below.
        keys.check(2, first);
        m_panel->setContactKeys(&keys);
        // Looks for the row of contact 2 and returns its mark, or -1 when there is no such row, so
        // a missing row cannot pass for the mark 0. Type and id are both compared because a group
        // or a chat may carry the same number as a user.
        const auto markOf = [this](QStandardItemModel *model) {
            for (int row = 0; row < model->rowCount(); ++row) {
                const QStandardItem *item = model->item(row);
                if (item->data(ContactListWidgetV2::TypeRole).toInt() == ContactListWidgetV2::UserItem
                    && item->data(ContactListWidgetV2::IdRole).toInt() == 2)
                    return item->data(ContactListWidgetV2::KeyMarkRole).toInt();
            }
            return -1;
        };
        // Reads the source models, not the proxies, so bob is found in the groups model even while
        // his group is collapsed.
        const auto allMarks = [&] {
            return QList<int> {markOf(m_panel->contactsModel()), markOf(m_panel->chatsModel()),
                               markOf(m_panel->groupsModel())};
        };
        QCOMPARE(allMarks(), (QList<int> {0, 0, 0}));

        // Verification is given for a particular key, the first one, and turns the mark from 0 to
        // 1 in the three lists without a rebuild.
        QVERIFY(keys.setVerified(2, true, first));
        QCOMPARE(allMarks(), (QList<int> {1, 1, 1}));
        m_panel->setMode(ContactListWidgetV2::Contacts);
        QVERIFY(indexOf("bob")
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .contains(QStringLiteral("код безопасности проверен")));
        // A different key for the same contact ends the verified state: the mark goes from 1 to 2,
        // and the spoken text of the row changes with it.
        keys.check(2, second);
        QCOMPARE(allMarks(), (QList<int> {2, 2, 2}));
        QVERIFY(indexOf("bob")
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .contains(QStringLiteral("код безопасности изменился")));
        // A rebuild of the rows keeps the marks.
        m_panel->setData(m_store);
        QCOMPARE(allMarks(), (QList<int> {2, 2, 2}));

        QSignalSpy opened(m_panel, &ContactListWidgetV2::sgOpenSecurityCode);
        QAction *code = menuAction("bob", QStringLiteral("Код безопасности"));
        QVERIFY(code);
        code->trigger();
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toInt(), 2);
    }

    void moveSubmenuListsOtherGroups()
    {
        // The panel asks for the move targets with the contact's current group and a callback that
        // adds one entry. This slot stands in for the owner of the panel and leaves the current
        // group out, so bob, who is in Work, is offered the default group alone.
        connect(m_panel, &ContactListWidgetV2::sgGetGroupList, this,
                [this](int current, const std::function<void(int, QString)> &add) {
                    for (const ZK_Group *group : m_store->groups())
                        if (group->id() != current)
                            add(group->id(), group->name());
                });
        QSignalSpy moved(m_panel, &ContactListWidgetV2::sgMoveUserToGroup);
        QAction *move = menuAction(QStringLiteral("bob"), QStringLiteral("Переместить в группу"));
        QVERIFY(move && move->menu());
        QCOMPARE(actionTexts(move->menu()), QStringList {QStringLiteral("Без группы")});
        move->menu()->actions().first()->trigger();
        QCOMPARE(moved.count(), 1);
        // The arguments are the contact first and the target group second: bob, 2, goes to the
        // default group, 0.
        QCOMPARE(moved.first().at(0).toInt(), 2);
        QCOMPARE(moved.first().at(1).toInt(), 0);
        m_panel->contextMenu()->hide();
    }

    // Each signal is kept as its SIGNAL() string, so that one test body can spy on signals chosen
    // by the data row.
    void confirmations_data()
    {
        QTest::addColumn<ContactListWidgetV2::Mode>("mode");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<int>("id");
        QTest::newRow("delete contact")
            << ContactListWidgetV2::Contacts << "bob" << QStringLiteral("Удалить")
            << QStringLiteral("Удаление контакта") << QByteArray(SIGNAL(deleteContact(int))) << 2;
        QTest::newRow("delete group")
            << ContactListWidgetV2::Groups << "Work" << QStringLiteral("Удалить")
            << QStringLiteral("Удаление группы") << QByteArray(SIGNAL(sgDeleteGroup(int))) << 10;
        QTest::newRow("leave chat") << ContactListWidgetV2::Chats << "Other" << QStringLiteral("Покинуть чат")
                                    << QStringLiteral("Удаление чата")
                                    << QByteArray(SIGNAL(sgDeleteChat(int))) << 101;
        // This row and the next share the entry text and the prompt title but not the signal: a
        // group chat sends sgClearChat with the chat's id 100, a dialog sends sgDeleteHistoryUser
        // with the contact's id 2.
        QTest::newRow("clear chat") << ContactListWidgetV2::Chats << "Team"
                                    << QStringLiteral("Очистить переписку")
                                    << QStringLiteral("Очистить переписку")
                                    << QByteArray(SIGNAL(sgClearChat(int))) << 100;
        QTest::newRow("clear dialog")
            << ContactListWidgetV2::Chats << "bob" << QStringLiteral("Очистить переписку")
            << QStringLiteral("Очистить переписку") << QByteArray(SIGNAL(sgDeleteHistoryUser(int))) << 2;
    }
    void confirmations()
    {
        QFETCH(ContactListWidgetV2::Mode, mode);
        QFETCH(QString, row);
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QFETCH(QByteArray, signal);
        QFETCH(int, id);
        m_panel->setMode(mode);
        TestSupport::ScriptedPrompt prompt;
        // Two answers are queued in order: the first trigger gets a no and must send nothing, the
        // second gets a yes and must send the signal once.
        prompt.clickNext(QStringLiteral("Нет"));
        prompt.clickNext(QStringLiteral("Да"));
        QSignalSpy spy(m_panel, signal.constData());
        QAction *action = menuAction(row, entry);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(spy.count(), 0);
        // Opens the menu again and fetches the action anew instead of keeping the earlier pointer,
        // which belongs to a menu that was already used.
        action = menuAction(row, entry);
        action->trigger();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), id);
        QCOMPARE(prompt.seen().size(), 2);
        QCOMPARE(prompt.seen().first().title, title);
        m_panel->contextMenu()->hide();
    }

    void readAllSendsEmptyList()
    {
        m_panel->setMode(ContactListWidgetV2::Chats);
        QSignalSpy readChat(m_panel, &ContactListWidgetV2::sgReadAllChat);
        menuAction(QStringLiteral("Team"), QStringLiteral("Пометить как прочитанное"))->trigger();
        QCOMPARE(readChat.count(), 1);
        // The second argument is a list of ids; an empty one stands for the whole chat here, as
        // the entry marks everything as read.
        QCOMPARE(readChat.first().at(1).value<QList<int>>(), QList<int>());
        m_panel->contextMenu()->hide();
    }

    // A conversation is muted from its menu for a time, shows it on its row
    // (said and greyed) and is turned on again from the same menu.
    void muteFromTheMenu_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("group chat") << QStringLiteral("Team");
        QTest::newRow("dialog") << QStringLiteral("bob");
    }

    void muteFromTheMenu()
    {
        QFETCH(QString, row);
        QuietRules rules;
        // Gives the panel the rules that the mute entries work on; from here on the chats menu
        // offers them.
        m_panel->setQuietRules(&rules);
        m_panel->setMode(ContactListWidgetV2::Chats);
        QAction *muteEntry = menuAction(row, QStringLiteral("Отключить уведомления"));
        QVERIFY(muteEntry && muteEntry->menu());
        QCOMPARE(actionTexts(muteEntry->menu()),
                 (QStringList {QStringLiteral("На 1 час"), QStringLiteral("На 8 часов"),
                               QStringLiteral("Пока не включу")}));
        // Picks the second choice, eight hours. The mark must show on the row right away, both as
        // a role and at the end of its spoken text.
        muteEntry->menu()->actions().at(1)->trigger();
        m_panel->contextMenu()->hide();
        QVERIFY(indexOf(row).data(ContactListWidgetV2::MutedRole).toBool());
        QVERIFY(ContactRowSpeech::name(indexOf(row)).endsWith(QStringLiteral("без уведомлений")));

        // While the row is muted the menu offers the opposite entry, and after it is triggered the
        // first one is back.
        QAction *on = menuAction(row, QStringLiteral("Включить уведомления"));
        QVERIFY(on);
        on->trigger();
        m_panel->contextMenu()->hide();
        QVERIFY(!indexOf(row).data(ContactListWidgetV2::MutedRole).toBool());
        QVERIFY(menuAction(row, QStringLiteral("Отключить уведомления")));
        m_panel->contextMenu()->hide();
        // The rules are a local object and the panel lives on until cleanup(), so the pointer is
        // withdrawn before the object goes out of scope.
        m_panel->setQuietRules(nullptr);
    }

    void contextMenuEventOnViewport()
    {
        QSignalSpy requested(m_panel, &ContactListWidgetV2::sgContextMenu);
        QListView *view = m_panel->listView();
        // Nothing pressed yet: no row, no menu.
        QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(5, 5),
                               view->viewport()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(view->viewport(), &none);
        QCOMPARE(requested.count(), 0);

        m_panel->setMode(ContactListWidgetV2::Groups);
        const QPoint at = view->visualRect(indexOf(QStringLiteral("Work"))).center();
        // The menu belongs to the row that was pressed, as the check above without a press shows,
        // so a press and release must come before the context menu event. The test sends that
        // event itself instead of relying on the platform to do so.
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &event);
        QVERIFY(event.isAccepted());
        QCOMPARE(requested.count(), 1);
        // The signal carries the position in global coordinates, as a popup needs it, not the
        // viewport position of the event.
        QCOMPARE(requested.first().at(1).toPoint(), view->viewport()->mapToGlobal(at));
        // The click handling ran first: the group opened.
        QCOMPARE(panelRows(m_panel->groupsProxy()).size(), 3);
        QCOMPARE(actionTexts(m_panel->contextMenu()),
                 (QStringList {QStringLiteral("Изменить"), QStringLiteral("Удалить")}));
        m_panel->contextMenu()->hide();
    }

    void selectItemOnlyInChats()
    {
        // The panel is still in Contacts, where asking for a chat must leave the selection empty.
        m_panel->selectItem(m_store->findChatById(100));
        QVERIFY(m_panel->listView()->selectionModel()->selectedIndexes().isEmpty());
        m_panel->setMode(ContactListWidgetV2::Chats);
        m_panel->selectItem(m_store->findChatById(100));
        QCOMPARE(m_panel->listView()->selectionModel()->selectedIndexes().size(), 1);
        QCOMPARE(m_panel->listView()->selectionModel()->selectedIndexes().first().data().toString(),
                 QStringLiteral("Team"));
        m_panel->unselect();
        QVERIFY(m_panel->listView()->selectionModel()->selectedIndexes().isEmpty());
    }

    // A contact or chat update rebuilds the rows; the open conversation's row
    // stays selected through it.
    void selectionOutlivesRebuiltRows_data()
    {
        QTest::addColumn<bool>("chat");
        QTest::addColumn<bool>("chatsOnly");
        QTest::newRow("chat, contact update") << true << false;
        QTest::newRow("chat, chats update") << true << true;
        QTest::newRow("dialog, contact update") << false << false;
    }
    void selectionOutlivesRebuiltRows()
    {
        QFETCH(bool, chat);
        QFETCH(bool, chatsOnly);
        m_panel->setMode(ContactListWidgetV2::Chats);
        // The two branches give different pointer types, so both are cast to the common base for
        // the conditional to have one type.
        ZKBaseChat *open = chat ? static_cast<ZKBaseChat *>(m_store->findChatById(100))
                                : static_cast<ZKBaseChat *>(m_store->contacts().value(1));
        QVERIFY(open);
        m_panel->selectItem(open);
        const QModelIndexList before = m_panel->listView()->selectionModel()->selectedIndexes();
        QCOMPARE(before.size(), 1);
        // The text is copied before the update, because the indexes in "before" point to rows that
        // are about to be replaced and must not be used afterwards.
        const QString label = before.first().data().toString();
        // The two updates are separate ways to rebuild the rows, and the selection has to be put
        // back after either.
        if (chatsOnly)
            m_panel->updateChats(m_store);
        else
            m_panel->updateContact(m_store);
        const QModelIndexList after = m_panel->listView()->selectionModel()->selectedIndexes();
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first().data().toString(), label);
        m_panel->unselect();
    }

    // Regression: at twice the text, "Создать групповой чат" kept a 28-pixel
    // row and its text was cut at the bottom.
    void createChatButtonHoldsItsText_data()
    {
        QTest::addColumn<qreal>("textScale");
        QTest::newRow("text 1") << 1.0;
        QTest::newRow("text 2") << 2.0;
    }
    void createChatButtonHoldsItsText()
    {
        QFETCH(qreal, textScale);
        // As the desktop sets a larger text.
        const QFont desktop = QApplication::font();
        QFont larger = desktop;
        larger.setPointSizeF(desktop.pointSizeF() * textScale);
        QApplication::setFont(larger);
        QuorvelCommon::TextScale::setFactor(textScale);
        m_panel->setMode(ContactListWidgetV2::Chats);
        ZKTextIconButton *button = m_panel->createChatButton();
        QTRY_VERIFY(button->isVisible());
        // A changed font or button takes effect on the layout through a posted event; sending it
        // now makes the height read below the final one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int height = button->height();
        const int line = button->fontMetrics().height();
        // Font and scale are put back before the checks, since a failing QVERIFY2 returns at once
        // and would leave the enlarged text to the tests that follow.
        QApplication::setFont(desktop);
        QuorvelCommon::TextScale::setFactor(1);
        // The button has to hold one line of its own font plus at least 4 pixels, whatever the
        // scale; a line of 30, say, asks for 34.
        QVERIFY2(height >= line + 4, qPrintable(QStringLiteral("%1 for a line of %2").arg(height).arg(line)));
        if (textScale == 1.0)
            QCOMPARE(height, 28); // as it always looked
    }

    // Regression: a long name ran on under the unread badge at the row's
    // right. It now ends with "…" a little before the badge, at any text size.
    void longNameEndsBeforeTheBadge_data()
    {
        QTest::addColumn<qreal>("textScale");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("unread");
        // Makes four rows, both item types at both scales. The types are cast to int to match the
        // declared column.
        for (const qreal scale : {1.0, 2.0}) {
            const QByteArray text = QByteArray("text ") + QByteArray::number(scale);
            QTest::newRow(text + ", contact, 3 unread") << scale << int(ContactListWidgetV2::UserItem) << 3;
            QTest::newRow(text + ", chat, 120 unread") << scale << int(ContactListWidgetV2::ChatItem) << 120;
        }
    }
    void longNameEndsBeforeTheBadge()
    {
        QFETCH(qreal, textScale);
        QFETCH(int, type);
        QFETCH(int, unread);
        QuorvelCommon::TextScale::setFactor(textScale);
        // The row is painted from a model of its own, so the long name and the unread count need
        // no matching contact in the store.
        QStandardItemModel model;
        auto *item
            = new QStandardItem(QStringLiteral("Константин Константинопольский-Щедрин из отдела снабжения"));
        item->setData(type, ContactListWidgetV2::TypeRole);
        item->setData(unread, ContactListWidgetV2::UnreadRole);
        item->setData(1, ContactListWidgetV2::AuthTypeRole);
        item->setData(QStringLiteral("konstantin.konstantinopolsky.shchedrin"),
                      ContactListWidgetV2::SubtitleRole);
        model.appendRow(item);
        QAbstractItemDelegate *delegate = m_panel->listView()->itemDelegate();
        QStyleOptionViewItem option;
        option.initFrom(m_panel->listView()->viewport());
        option.font = m_panel->listView()->font();
        // The width is fixed at 300, too narrow for this name, while the height comes from the
        // delegate, which has to see the text scale set above.
        const QSize size(300, delegate->sizeHint(option, model.index(0, 0)).height());
        option.rect = QRect(QPoint(0, 0), size);
        option.state = QStyle::State_Enabled;
        // An image without alpha, filled with white, lets pixels be compared exactly: whatever is
        // not white was drawn by the delegate.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            delegate->paint(&painter, option, model.index(0, 0));
        }
        // Reset ahead of the checks, because a failing one returns early and would leave the scale
        // changed.
        QuorvelCommon::TextScale::setFactor(1);

        // The badge is the row's red box at the right, its left edge a solid
        // block across the middle (a chat's "admin:" line is red text too).
        const QRgb red = qRgb(0xc6, 0x28, 0x28);
        // True when a block 5 pixels wide and 9 high, centred on the row's middle, is wholly the
        // badge colour. The thin strokes of red text leave gaps in such a block, so they are not
        // taken for the badge.
        const auto solidRed = [&](int left) {
            for (int x = left; x < left + 5; ++x)
                for (int y = size.height() / 2 - 4; y <= size.height() / 2 + 4; ++y)
                    if (image.pixel(x, y) != red)
                        return false;
            return true;
        };
        // Scans to the right from the middle of the row, from 150 up to 295. Stopping 5 pixels
        // short of the edge keeps the block that solidRed() reads inside the image.
        int badgeLeft = size.width() / 2;
        while (badgeLeft < size.width() - 5 && !solidRed(badgeLeft))
            ++badgeLeft;
        // Reaching the limit means no badge was found, and the gap check below would then look at
        // the wrong place. With a badge at 270, for example, columns 266 to 269 have to be white
        // over the full height.
        QVERIFY(badgeLeft < size.width() - 5);
        // Nothing is drawn in the few pixels before it.
        for (int y = 0; y < size.height(); ++y)
            for (int x = badgeLeft - 4; x < badgeLeft; ++x)
                QVERIFY2(image.pixel(x, y) == qRgb(255, 255, 255),
                         qPrintable(
                             QStringLiteral("drawn at %1,%2, the badge at %3").arg(x).arg(y).arg(badgeLeft)));
    }
};

QUORVEL_TEST_MAIN(TestPanel)
#include "tst_panel.moc"
