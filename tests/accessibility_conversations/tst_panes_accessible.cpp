// The conversation panes and the panels beside them for the keyboard and
// screen readers: the panes' picture buttons are named buttons that press as
// a click does, the editor is a named text field, Tab goes in reading order;
// the contact-list rows and the stored-file rows say what their painters show
// and open with Enter; the group-chat editor's fields are named.

#include "AccessibilityAudit.h"
#include "AccessibleEvents.h"
#include "Announcer.h"
#include "ChatEditWidget.h"
#include "ChatFilesWidget.h"
#include "ChatView.h"
#include "ChatWidget.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "ContactSelectionWidget.h"
#include "CurrentRowFocus.h"
#include "FilesWidget.h"
#include "FocusMark.h"
#include "ForwardDialog.h"
#include "HistoryCursor.h"
#include "Parameters.h"
#include "PopupKeys.h"
#include "QZKLabel.h"
#include "Settings.h"
#include "StoreFixture.h"
#include "TestRunner.h"
#include "UserMessageWidget.h"
#include "ZKListWidget.h"
#include "ZKSearchLineEdit.h"
#include "ZKTextEdit.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace StoreFixture;

namespace {

constexpr int kPaneMe = 1;
constexpr int kPaneBob = 2;
constexpr int kPaneChat = 100;

QJsonObject fileRecord(int id, const char *name)
{
    return QJsonObject {{"file_id", id}, {"user_id", kPaneBob}, {"my", 0},
                        {"name", name},  {"size", 4096},        {"time", "2024-01-05 10:00:00"}};
}

QAccessibleInterface *ifaceOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Presses Tab from the focused widget `steps` times and gives the object
// names of the widgets the focus went to.
QStringList tabWalk(QWidget *window, int steps)
{
    QStringList visited;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    return visited;
}

// What a pane's picture button must be: a button with that name whose press
// action and Space key each click it once (none while it is disabled).
void checkPaneButton(QZKLabel *button, const QString &name)
{
    QVERIFY2(button, qPrintable(name));
    QAccessibleInterface *iface = ifaceOf(button);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QVERIFY(iface->state().focusable);
    QCOMPARE(button->focusPolicy(), Qt::TabFocus);
    QCOMPARE(bool(iface->state().disabled), !button->isEnabled());
    if (button->isEnabled())
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // A conference button's click asks an outside service for a room: not pressed here.
    if (button->objectName() == QLatin1String("conf_btn_chat"))
        return;
    QSignalSpy clicked(button, &QZKLabel::clicked);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), button->isEnabled() ? 2 : 0);
}

// The menus, choosers and boxes a press opened, closed again.
void closePopups()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isModal())
            window->close();
}

// "Role 'name'" of every shown object under `iface` whose state says focused.
void collectFocused(QAccessibleInterface *iface, QStringList &focused, int depth = 0)
{
    if (!iface || !iface->isValid() || iface->state().invisible || depth > 40)
        return;
    if (iface->state().focused)
        focused << AccessibleEvents::roleAndName(
            {QAccessible::Focus, iface->role(), iface->text(QAccessible::Name), iface});
    for (int i = 0; i < iface->childCount(); ++i)
        collectFocused(iface->child(i), focused, depth + 1);
}

QStringList sayFocused(QWidget *root)
{
    QStringList focused;
    collectFocused(ifaceOf(root), focused);
    return focused;
}

} // namespace

class TestPanesAccessible : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<ZK_Crypt> m_crypt;

private Q_SLOTS:
    void initTestCase()
    {
        QuorvelSettings::Parameters::getInstance()->setId(kPaneMe);
        // As the application sets it for the Russian interface.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QuorvelSettings::Parameters::getInstance()->setServerInfo({{"BBB_URL", "https://rooms.example/"}});
        QJsonObject bob = user(kPaneBob, QStringLiteral("Bob"), "authed", 10, "2024-01-05 10:00:00");
        bob.insert("status", "online");
        m_store = std::make_unique<ContactList>();
        m_store->loadContactList(
            contactList(
                {user(kPaneMe, QStringLiteral("Alice"), "authed", 0, "2024-01-05 08:00:00"), bob,
                 user(3, QStringLiteral("Carol"), "requested", 0, "2024-01-04 10:00:00"),
                 user(4, QStringLiteral("Dave"), "authed", 0, "2024-01-03 10:00:00")},
                {QJsonObject {{"id", 10}, {"name", QStringLiteral("Коллеги")}}},
                {chat(kPaneChat, QStringLiteral("Демо-команда"), kPaneMe, {1, 2, 3}, "2024-01-05 11:00:00")}),
            kPaneMe);
        m_store->findUserById(kPaneBob)->setUnreadCount(3);
        m_crypt = std::make_unique<ZK_Crypt>(nullptr, m_store.get());
    }

    void init() { AccessibleEvents::listen(); }
    void cleanup() { QAccessible::installUpdateHandler(nullptr); }

    // Down from the forward dialog's search puts the keyboard on the list's
    // first row, which is told focused, and Down on the next; Space ticks
    // the row, which is told as well. The rows are check boxes, told
    // checkable, so that a screen reader says "checked" or "not checked" of
    // each (it says no state of a list row). Regression: only the list was
    // told (a screen reader said "Беседы" alone), a row ticked was not, and
    // the rows were list rows whose ticks went unsaid.
    void forwardDialogTellsTheRow()
    {
        ForwardDialog dialog({{ContactList::Dialog, kPaneBob, QStringLiteral("Bob")},
                              {ContactList::GroupChat, kPaneChat, QStringLiteral("Демо-команда")}},
                             QStringLiteral("Привет"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_VERIFY(dialog.searchField()->hasFocus());
        AccessibleEvents::listen();
        QTest::keyClick(dialog.searchField(), Qt::Key_Down);
        QTRY_VERIFY(dialog.list()->hasFocus());
        QTRY_COMPARE(AccessibleEvents::lastFocusTold(), QStringLiteral("CheckBox 'Bob'"));
        QTest::keyClick(dialog.list(), Qt::Key_Down);
        QTRY_COMPARE(AccessibleEvents::lastFocusTold(), QStringLiteral("CheckBox 'Демо-команда'"));
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(dialog.list())->child(1);
        QVERIFY(row->state().checkable && !row->state().checked && row->state().focused);
        // Space ticks it and unticks it: each change of its state is told.
        for (const bool ticked : {true, false}) {
            AccessibleEvents::heard().clear();
            QTest::keyClick(dialog.list(), Qt::Key_Space);
            QCOMPARE(dialog.chosen().size(), ticked ? 1 : 0);
            QCOMPARE(AccessibleEvents::namesOf(QAccessible::StateChanged, QAccessible::CheckBox),
                     QStringList {QStringLiteral("Демо-команда")});
            const AccessibleEvents::Heard told = AccessibleEvents::heard().constLast();
            QCOMPARE(told.iface->state().checked, ticked);
        }
        // The row's toggle action ticks it as Space does, the search
        // narrowing the list in between.
        dialog.searchField()->setText(QStringLiteral("демо"));
        QAccessibleInterface *only = QAccessible::queryAccessibleInterface(dialog.list())->child(0);
        QCOMPARE(only->text(QAccessible::Name), QStringLiteral("Демо-команда"));
        only->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(dialog.chosen().size(), 1);
        QCOMPARE(dialog.chosen().constFirst().id, kPaneChat);
        QVERIFY(only->state().checked);
    }

    // The forward dialog closed (Escape, "Отмена", or forwarding) gives the
    // keyboard back to what opened it, in the window it came from, told to
    // assistive tools: the row of the list it was asked from, or the field.
    // Regression: nothing was told after Escape (the window it came from was
    // left without the keyboard until the desktop gave it back).
    void forwardDialogGivesTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("fromRow");
        QTest::addColumn<int>("how");
        QTest::newRow("a row, Escape") << true << 0;
        QTest::newRow("a row, Cancel") << true << 1;
        QTest::newRow("a field, Escape") << false << 0;
        QTest::newRow("a field, forwarded") << false << 2;
    }
    void forwardDialogGivesTheKeyboardBack()
    {
        QFETCH(bool, fromRow);
        QFETCH(int, how);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *rows = new QListWidget(&window);
        rows->setAccessibleName(QStringLiteral("История сообщений"));
        rows->addItems({QStringLiteral("Первое"), QStringLiteral("Второе")});
        CurrentRowFocus::watch(rows);
        auto *field = new QLineEdit(&window);
        field->setAccessibleName(QStringLiteral("Сообщение"));
        layout->addWidget(rows);
        layout->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        rows->setCurrentRow(1);
        QWidget *opener = fromRow ? static_cast<QWidget *>(rows) : field;
        opener->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(opener->hasFocus());
        const QString told
            = fromRow ? QStringLiteral("ListItem 'Второе'") : QStringLiteral("EditableText 'Сообщение'");
        QTRY_COMPARE(AccessibleEvents::lastFocusTold(), told);

        auto *dialog = new ForwardDialog({{ContactList::Dialog, kPaneBob, QStringLiteral("Bob")}},
                                         QStringLiteral("Привет"), &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<ForwardDialog> open(dialog);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_VERIFY(dialog->searchField()->hasFocus());
        AccessibleEvents::heard().clear();
        if (how == 0) {
            QTest::keyClick(dialog->searchField(), Qt::Key_Escape);
        } else if (how == 1) {
            QTest::keyClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::Key_Space);
        } else {
            QVERIFY(dialog->setTicked(QStringLiteral("Bob"), true));
            QTest::keyClick(dialog->forwardButton(), Qt::Key_Space);
        }
        QTRY_VERIFY(!open || !open->isVisible());
        QTRY_VERIFY(window.isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), opener);
        QTRY_COMPARE(AccessibleEvents::lastFocusTold(), told);
    }

    // The dialog pane: its picture buttons named by their tooltips, the
    // editor named, and Tab through the header, the history and the editor's row.
    void dialogPane()
    {
        UserMessageWidget::Services services;
        services.contacts = m_store.get();
        services.crypt = m_crypt.get();
        services.linkOpen = [] { return true; };
        UserMessageWidget pane(m_store->findUserById(kPaneBob), services);
        pane.resize(800, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowActive(&pane));

        const QStringList problems = AccessibilityAudit::problems(&pane);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        pane.findChild<QZKLabel *>(QStringLiteral("call_btn"))->setFocus(Qt::TabFocusReason);
        const AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(&pane);
        QVERIFY2(walk.missed.isEmpty() && walk.unaccessible.isEmpty() && walk.cameBack,
                 qPrintable(walk.report()));
        pane.findChild<QZKLabel *>(QStringLiteral("call_btn"))->setFocus(Qt::TabFocusReason);
        QCOMPARE(tabWalk(&pane, 7),
                 (QStringList {QStringLiteral("conf_btn_chat"), QStringLiteral("btn_combo_box"),
                               QStringLiteral("historyCursor"), QStringLiteral("send_file"),
                               QStringLiteral("text_field"), QStringLiteral("send_msg"),
                               QStringLiteral("btn_msg")}));
        const QList<QPair<const char *, QString>> buttons {
            {"call_btn", QStringLiteral("Вызвать абонента")},
            {"conf_btn_chat", QStringLiteral("Конференция")},
            {"btn_combo_box", QStringLiteral("Меню чата")},
            {"send_file", QStringLiteral("Отправить файл")},
            {"send_msg", QStringLiteral("Временное сообщение")},
            {"btn_msg", QStringLiteral("Отправить сообщение")}};
        for (const auto &button : buttons) {
            auto *label = pane.findChild<QZKLabel *>(QLatin1String(button.first));
            checkPaneButton(label, button.second);
            closePopups();
        }
        // The settings menu and the self-destruct chooser open from the
        // keyboard and close on Escape.
        for (const char *name : {"btn_combo_box", "send_msg"}) {
            auto *button = pane.findChild<QZKLabel *>(QLatin1String(name));
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Return);
            QTRY_VERIFY2(QApplication::activePopupWidget(), name);
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            QTRY_VERIFY2(!QApplication::activePopupWidget(), name);
        }
        QAccessibleInterface *editor = ifaceOf(pane.editor());
        QCOMPARE(editor->role(), QAccessible::EditableText);
        QCOMPARE(editor->text(QAccessible::Name), QStringLiteral("Сообщение"));
    }

    // The group pane likewise.
    void groupPane()
    {
        ChatWidget::Services services;
        services.contacts = m_store.get();
        services.crypt = m_crypt.get();
        services.parameters = QuorvelSettings::Parameters::getInstance();
        ChatWidget pane(m_store->findChatById(kPaneChat), services);
        pane.resize(800, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowActive(&pane));

        const QList<QPair<const char *, QString>> buttons {
            {"call_btn_chat", QStringLiteral("Груповой звонок")},
            {"conf_btn_chat", QStringLiteral("Конференция")},
            {"btn_combo_box", QStringLiteral("Меню чата")},
            {"send_file", QStringLiteral("Отправить файл")},
            {"btn_msg", QStringLiteral("Отправить сообщение")}};
        for (const auto &button : buttons) {
            checkPaneButton(pane.findChild<QZKLabel *>(QLatin1String(button.first)), button.second);
            closePopups();
        }
        QCOMPARE(ifaceOf(pane.findChild<ZKTextEdit *>())->text(QAccessible::Name),
                 QStringLiteral("Сообщение"));
        pane.findChild<QZKLabel *>(QStringLiteral("call_btn_chat"))->setFocus(Qt::TabFocusReason);
        QCOMPARE(tabWalk(&pane, 3),
                 (QStringList {QStringLiteral("conf_btn_chat"), QStringLiteral("btn_combo_box"),
                               QStringLiteral("historyCursor")}));
    }

    // A pane's menus, questions and side pages, worked with keys alone: once
    // they are gone the keyboard is back on the button that opened them (Qt
    // gave it to the next control, or to nothing, when the button's part of
    // the pane was hidden); a side page opened from the menu takes the
    // keyboard (the files' page in its search field, the information page
    // on its way back), and its "К чату" gives it back to the menu's button.
    void paneMenusGiveTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("opener");
        // Menu entries and the question's buttons (empty: Escape).
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<bool>("sidePage"); // "К чату" pressed afterwards
        const QString menu = QStringLiteral("Button 'Меню чата'");
        const QString toChat = QStringLiteral("Button 'К чату'");
        const QString clear = QStringLiteral("Очистить переписку");
        // The files' page starts in its search field.
        const QString files = QStringLiteral("EditableText 'Имя файла...'");
        QTest::newRow("dialog: menu, Escape")
            << false << "btn_combo_box" << QStringList {QString()} << menu << false;
        QTest::newRow("dialog: clear, Escape")
            << false << "btn_combo_box" << QStringList {clear, QString()} << menu << false;
        QTest::newRow("dialog: mark read")
            << false << "btn_combo_box" << QStringList {"Пометить как прочитанное"} << menu << false;
        QTest::newRow("dialog: self-destruct chooser, Escape")
            << false << "send_msg" << QStringList {QString()}
            << QStringLiteral("Button 'Временное сообщение'") << false;
        QTest::newRow("dialog: chat files")
            << false << "btn_combo_box" << QStringList {"Файлы чата"} << files << true;
        QTest::newRow("group: menu, Escape")
            << true << "btn_combo_box" << QStringList {QString()} << menu << false;
        QTest::newRow("group: clear, No")
            << true << "btn_combo_box" << QStringList {clear, "Нет"} << menu << false;
        QTest::newRow("group: delete, Escape")
            << true << "btn_combo_box" << QStringList {"Удалить чат", QString()} << menu << false;
        QTest::newRow("group: chat info")
            << true << "btn_combo_box" << QStringList {"Информация о чате"} << toChat << true;
        QTest::newRow("group: chat files")
            << true << "btn_combo_box" << QStringList {"Файлы чата"} << files << true;
    }
    void paneMenusGiveTheKeyboardBack()
    {
        QFETCH(bool, group);
        QFETCH(QString, opener);
        QFETCH(QStringList, steps);
        QFETCH(QString, focusAfter);
        QFETCH(bool, sidePage);
        const QString toChat = QStringLiteral("Button 'К чату'");
        std::unique_ptr<QWidget> pane;
        if (group) {
            ChatWidget::Services services;
            services.contacts = m_store.get();
            services.crypt = m_crypt.get();
            services.parameters = QuorvelSettings::Parameters::getInstance();
            pane = std::make_unique<ChatWidget>(m_store->findChatById(kPaneChat), services);
        } else {
            UserMessageWidget::Services services;
            services.contacts = m_store.get();
            services.crypt = m_crypt.get();
            services.linkOpen = [] { return true; };
            pane = std::make_unique<UserMessageWidget>(m_store->findUserById(kPaneBob), services);
        }
        pane->resize(800, 600);
        pane->show();
        pane->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(pane.get()));
        auto *button = pane->findChild<QZKLabel *>(opener);
        QVERIFY(button);
        const QString openerName
            = QStringLiteral("Button '%1'").arg(ifaceOf(button)->text(QAccessible::Name));
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());

        PopupKeys::Driver keys(steps);
        QTest::keyClick(button, Qt::Key_Return);
        QTRY_VERIFY2(keys.done(), qPrintable(keys.failure()));
        QVERIFY2(keys.failure().isEmpty(), qPrintable(keys.failure()));
        QTRY_VERIFY(!QApplication::activePopupWidget() && !QApplication::activeModalWidget());
        QVERIFY(PopupKeys::activeAgain(pane.get()));
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), focusAfter);
        QVERIFY(QApplication::focusWidget()->isVisible());
        if (sidePage) {
            for (int press = 0; press < 12 && AccessibilityAudit::focusedControl() != toChat; ++press)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(AccessibilityAudit::focusedControl(), toChat);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTRY_COMPARE(AccessibilityAudit::focusedControl(), openerName);
            QVERIFY(QApplication::focusWidget()->isVisible());
        }
        // Nothing later moves it.
        QTest::qWait(50);
        QCOMPARE(AccessibilityAudit::focusedControl(), sidePage ? openerName : focusAfter);
        closePopups();
    }

    // The panel's rows and the stored-file rows: their menu and the
    // questions of its entries, worked with keys alone, leave the keyboard
    // on the row they were opened on; a row taken away hands it to the next.
    void rowMenusGiveTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("list"); // "contacts", "chats" or "files"
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("focusAfter");
        const QString dave = QStringLiteral("Dave, не в сети");
        const QString team = QStringLiteral("Демо-команда");
        const QString file = QStringLiteral("a.txt");
        QTest::newRow("contacts: Escape") << "contacts" << dave << QStringList {QString()} << dave;
        QTest::newRow("contacts: delete, No") << "contacts" << dave << QStringList {"Удалить", "Нет"} << dave;
        QTest::newRow("contacts: delete, Escape")
            << "contacts" << dave << QStringList {"Удалить", QString()} << dave;
        QTest::newRow("chats: Escape") << "chats" << team << QStringList {QString()} << team;
        QTest::newRow("chats: delete chat, No")
            << "chats" << team << QStringList {"Удалить чат", "Нет"} << team;
        QTest::newRow("chats: mark read")
            << "chats" << team << QStringList {"Пометить как прочитанное"} << team;
        QTest::newRow("files: Escape") << "files" << file << QStringList {QString()} << file;
        QTest::newRow("files: delete, No") << "files" << file << QStringList {"Удалить", "Нет"} << file;
        QTest::newRow("files: delete, Escape")
            << "files" << file << QStringList {"Удалить", QString()} << file;
        QTest::newRow("files: delete, Yes, gone")
            << "files" << file << QStringList {"Удалить", "Да"} << QStringLiteral("b.txt");
    }
    void rowMenusGiveTheKeyboardBack()
    {
        QFETCH(QString, list);
        QFETCH(QString, row);
        QFETCH(QStringList, steps);
        QFETCH(QString, focusAfter);
        std::unique_ptr<QWidget> page;
        QWidget *entry = nullptr; // where the keyboard comes into the page
        if (list == QLatin1String("files")) {
            auto files = std::make_unique<FileSystem::FilesWidget>();
            QJsonObject listed {{"files", QJsonArray {fileRecord(1, "a.txt"), fileRecord(2, "b.txt")}}};
            files->setData(&listed);
            files->showListType(FileSystem::Incomings);
            // What the section does with the server's answer to a deletion.
            FileSystem::FilesWidget *raw = files.get();
            connect(raw, &FileSystem::FilesWidget::deleteFileFromServer, raw, [raw](int fileId) {
                QJsonObject answer {{"status", "ok"}, {"file_id", fileId}};
                raw->deleteFile(&answer);
            });
            entry = files->list();
            page = std::move(files);
        } else {
            auto panel = std::make_unique<ContactListWidgetV2>();
            panel->setData(m_store.get());
            panel->setMode(list == QLatin1String("chats") ? ContactListWidgetV2::Chats
                                                          : ContactListWidgetV2::Contacts);
            entry = panel->findChild<ZKSearchLineEdit *>();
            page = std::move(panel);
        }
        page->resize(600, 500);
        page->show();
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        entry->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(entry->hasFocus());
        // Down onto the rows, and down to the one wanted.
        for (int press = 0; press < 12 && AccessibilityAudit::focusedControl() != "ListItem '" + row + "'";
             ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("ListItem '%1'").arg(row));

        AccessibleEvents::heard().clear();
        PopupKeys::Driver keys(steps);
        PopupKeys::menuKey();
        QTRY_VERIFY2(keys.done(), qPrintable(keys.failure()));
        QVERIFY2(keys.failure().isEmpty(), qPrintable(keys.failure()));
        QTRY_VERIFY(!QApplication::activePopupWidget() && !QApplication::activeModalWidget());
        QVERIFY(PopupKeys::activeAgain(page.get()));
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("ListItem '%1'").arg(focusAfter));
        // A screen reader was told, last, of that row.
        QTRY_COMPARE(AccessibleEvents::lastFocusTold(), QStringLiteral("ListItem '%1'").arg(focusAfter));
        closePopups();
    }

    // The panel's rows say their name with presence, authorisation and
    // unread count, and their second line; Down goes from the search field
    // to the list, Enter opens the current row.
    void contactPanelRows()
    {
        ContactListWidgetV2 panel;
        panel.setData(m_store.get());
        panel.setMode(ContactListWidgetV2::Chats);
        panel.resize(320, 500);
        panel.show();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        auto *search = panel.findChild<ZKSearchLineEdit *>();
        QCOMPARE(ifaceOf(search)->text(QAccessible::Name), QStringLiteral("Поиск"));
        auto *list = panel.findChild<QListView *>();
        QAccessibleInterface *rows = ifaceOf(list);
        QCOMPARE(rows->role(), QAccessible::List);
        QCOMPARE(rows->text(QAccessible::Name), QStringLiteral("Чаты"));

        QStringList names;
        QStringList lines;
        for (int i = 0; i < rows->childCount(); ++i) {
            QAccessibleInterface *row = rows->child(i);
            if (row->role() != QAccessible::ListItem)
                continue;
            names << row->text(QAccessible::Name);
            lines << row->text(QAccessible::Description);
        }
        QVERIFY2(names.contains(QStringLiteral("Bob, в сети, непрочитанных: 3")),
                 qPrintable(names.join('|')));
        QVERIFY2(names.contains(QStringLiteral("Демо-команда")), qPrintable(names.join('|')));
        QVERIFY2(lines.contains(QStringLiteral("admin: login1")), qPrintable(lines.join('|')));

        search->setFocus(Qt::TabFocusReason);
        QTest::keyClick(search, Qt::Key_Down);
        QVERIFY(list->hasFocus());
        QVERIFY(list->currentIndex().isValid());
        QVERIFY(ifaceOf(list)->child(list->currentIndex().row())->state().selected);
        const QStringList problems = AccessibilityAudit::problems(&panel);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QSignalSpy opened(&panel, &ContactListWidgetV2::sgOpenChat);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened.count(), 1);

        panel.setMode(ContactListWidgetV2::Contacts);
        QCOMPARE(ifaceOf(list)->text(QAccessible::Name), QStringLiteral("Контакты"));
        QStringList contactNames;
        for (int i = 0; i < ifaceOf(list)->childCount(); ++i)
            contactNames << ifaceOf(list)->child(i)->text(QAccessible::Name);
        QVERIFY2(contactNames.contains(QStringLiteral("Carol, не в сети, не авторизован")),
                 qPrintable(contactNames.join('|')));
    }

    // Only the control the keyboard is in says it is focused: the row the
    // keyboard left in a list (Chats, Contacts) stays the list's current row
    // but no longer says so once the keyboard is in the search field or the
    // other list. Regression: the Chats row went on saying "focused" beside
    // the search field and beside the Contacts row.
    void onlyTheKeyboardsRowSaysFocused()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *chats = new ContactListWidgetV2(&window);
        chats->setData(m_store.get());
        chats->setMode(ContactListWidgetV2::Chats);
        auto *contacts = new ContactListWidgetV2(&window);
        contacts->setData(m_store.get());
        contacts->setMode(ContactListWidgetV2::Contacts);
        layout->addWidget(chats);
        layout->addWidget(contacts);
        window.resize(700, 500);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QString team = QStringLiteral("ListItem 'Демо-команда'");
        const QString dave = QStringLiteral("ListItem 'Dave, не в сети'");

        auto *chatsSearch = chats->findChild<ZKSearchLineEdit *>();
        chatsSearch->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chatsSearch->hasFocus());
        for (int press = 0; press < 12 && AccessibilityAudit::focusedControl() != team; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(AccessibilityAudit::focusedControl(), team);
        QCOMPARE(sayFocused(&window), QStringList {team});

        // Shift+Tab back to the search field, past the buttons above the list.
        for (int press = 0; press < 6 && !chatsSearch->hasFocus(); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(sayFocused(&window), QStringList {AccessibilityAudit::focusedControl()});
        }
        QVERIFY(chatsSearch->hasFocus());
        const QString search = QStringLiteral("EditableText 'Поиск'");
        QCOMPARE(AccessibilityAudit::focusedControl(), search);
        QCOMPARE(sayFocused(&window), QStringList {search});

        auto *contactsSearch = contacts->findChild<ZKSearchLineEdit *>();
        contactsSearch->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(contactsSearch->hasFocus());
        for (int press = 0; press < 12 && AccessibilityAudit::focusedControl() != dave; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(AccessibilityAudit::focusedControl(), dave);
        QCOMPARE(sayFocused(&window), QStringList {dave});

        // Back into the Chats list: its row says it again, the Contacts row no more.
        chats->listView()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), team);
        QCOMPARE(sayFocused(&window), QStringList {team});
    }

    // The same in the forward dialog's list (rows told as check boxes) and
    // the Files section's list: only the control the keyboard is in says
    // focused, from the field before the list, on a row, and at each Tab on
    // past it. Regression: the forward dialog's list said focused beside its
    // row, and a Files row went on saying it after the keyboard left.
    void aListsRowSaysFocusedOnlyWithTheKeyboard_data()
    {
        QTest::addColumn<bool>("forward"); // else the Files section
        QTest::addColumn<int>("into"); // the key from the field to the list
        QTest::addColumn<QString>("row");
        QTest::newRow("forward dialog") << true << int(Qt::Key_Down) << QStringLiteral("CheckBox 'Bob'");
        QTest::newRow("files section") << false << int(Qt::Key_Tab) << QStringLiteral("ListItem 'a.txt'");
    }
    void aListsRowSaysFocusedOnlyWithTheKeyboard()
    {
        QFETCH(bool, forward);
        QFETCH(int, into);
        QFETCH(QString, row);
        std::unique_ptr<QWidget> window;
        QWidget *field = nullptr;
        QWidget *list = nullptr;
        if (forward) {
            auto dialog = std::make_unique<ForwardDialog>(
                QList<ForwardDialog::Target> {
                    {ContactList::Dialog, kPaneBob, QStringLiteral("Bob")},
                    {ContactList::GroupChat, kPaneChat, QStringLiteral("Демо-команда")}},
                QStringLiteral("Привет"));
            field = dialog->searchField();
            list = dialog->list();
            window = std::move(dialog);
        } else {
            auto files = std::make_unique<FileSystem::FilesWidget>();
            QJsonObject listed {{"files", QJsonArray {fileRecord(1, "a.txt"), fileRecord(2, "b.txt")}}};
            files->setData(&listed);
            files->showListType(FileSystem::Incomings);
            files->resize(700, 400);
            field = files->searchField();
            list = files->list();
            window = std::move(files);
        }
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(sayFocused(window.get()), QStringList {AccessibilityAudit::focusedControl()});

        for (int press = 0; press < 8 && !list->hasFocus(); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(into));
            QCOMPARE(sayFocused(window.get()), QStringList {AccessibilityAudit::focusedControl()});
        }
        QCOMPARE(AccessibilityAudit::focusedControl(), row);

        // Tab on past the list (its buttons, its filters) until the keyboard
        // is back in the field: the row, still current, no longer says it.
        for (int press = 0; press < 8 && (press == 0 || !field->hasFocus()); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!list->hasFocus());
            QCOMPARE(sayFocused(window.get()), QStringList {AccessibilityAudit::focusedControl()});
        }
    }

    // The stored-files lists say what files they hold (a screen reader read
    // "list" with no name): the Files section's list by the kind chosen, a
    // conversation's by its page.
    void fileListsSayWhatTheyHold_data()
    {
        QTest::addColumn<int>("kind"); // -1: a group chat's files page
        QTest::addColumn<QString>("name");
        QTest::newRow("favourites") << int(FileSystem::Favorites) << QStringLiteral("Избранные файлы");
        QTest::newRow("received") << int(FileSystem::Incomings) << QStringLiteral("Полученные файлы");
        QTest::newRow("sent") << int(FileSystem::Outgoings) << QStringLiteral("Отправленные файлы");
        QTest::newRow("a chat's files") << -1 << QStringLiteral("Файлы чата");
    }
    void fileListsSayWhatTheyHold()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        std::unique_ptr<QWidget> page;
        QListWidget *list = nullptr;
        if (kind < 0) {
            ChatWidget::Services services;
            services.contacts = m_store.get();
            services.crypt = m_crypt.get();
            services.parameters = QuorvelSettings::Parameters::getInstance();
            auto pane = std::make_unique<ChatWidget>(m_store->findChatById(kPaneChat), services);
            list = pane->filesPanel()->list();
            page = std::move(pane);
        } else {
            auto files = std::make_unique<FileSystem::FilesWidget>();
            QJsonObject listed {{"files", QJsonArray {fileRecord(1, "a.txt")}}};
            files->setData(&listed);
            files->showListType(FileSystem::TypeFile(kind));
            list = files->list();
            page = std::move(files);
        }
        QAccessibleInterface *iface = ifaceOf(list);
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(iface->text(QAccessible::Name), name);
    }

    // The stored-files page: its rows say the file and its details, Enter
    // saves the current one (as a double-click does).
    void filesPageRows()
    {
        FileSystem::FilesWidget page;
        QJsonObject list {{"files",
                           QJsonArray {QJsonObject {{"file_id", 1},
                                                    {"user_id", kPaneBob},
                                                    {"my", 0},
                                                    {"name", "a.txt"},
                                                    {"size", 4096},
                                                    {"time", "2024-01-05 10:00:00"}}}}};
        page.setData(&list);
        page.showListType(FileSystem::Incomings);
        page.resize(700, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QCOMPARE(ifaceOf(page.searchField())->text(QAccessible::Name), QStringLiteral("Имя файла..."));
        QAccessibleInterface *rows = ifaceOf(page.list());
        QCOMPARE(rows->childCount(), 1);
        QCOMPARE(rows->child(0)->text(QAccessible::Name), QStringLiteral("a.txt"));
        QVERIFY2(rows->child(0)->text(QAccessible::Description).contains(QStringLiteral("4,1 кБ")),
                 qPrintable(rows->child(0)->text(QAccessible::Description)));
        QVERIFY(rows->child(0)->text(QAccessible::Description).contains(QStringLiteral("05.01.2024")));

        const QStringList problems = AccessibilityAudit::problems(&page);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        page.list()->setCurrentRow(0);
        page.list()->setFocus(Qt::TabFocusReason);
        QSignalSpy doubleClicked(page.list(), &QListWidget::itemDoubleClicked);
        QTest::keyClick(page.list(), Qt::Key_Return);
        QCOMPARE(doubleClicked.count(), 1);
    }

    // The group-chat editor: the picture is named, the name field says what it takes.
    void groupEditorNames()
    {
        ChatEditWidget editor(nullptr, m_store.get(), m_crypt.get());
        editor.resize(600, 600);
        editor.init();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(
            ifaceOf(editor.findChild<QLineEdit *>(QStringLiteral("chatNameEdit")))->text(QAccessible::Name),
            QStringLiteral("Название группового чата"));
        QCOMPARE(
            ifaceOf(editor.findChild<QWidget *>(QStringLiteral("chatIconLabel")))->text(QAccessible::Name),
            QStringLiteral("Выбрать картинку чата"));
        const QStringList problems = AccessibilityAudit::problems(&editor);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QStringList boxes;
        for (QCheckBox *box : editor.findChildren<QCheckBox *>())
            boxes << ifaceOf(box)->text(QAccessible::Name);
        QVERIFY2(boxes.contains(QStringLiteral("Bob")), qPrintable(boxes.join('|')));
    }

    // A group chat with members, by keyboard alone: Tab from the name
    // reaches the member search, then the member list; Down from the search
    // enters the list and Up from its first row goes back; Space ticks the
    // current row, which then says it is ticked (and is ringed); Escape
    // leaves the page as Cancel does.
    void groupCreationByKeyboard()
    {
        FocusMark::install();
        ChatEditWidget editor(nullptr, m_store.get(), m_crypt.get());
        editor.resize(600, 600);
        editor.init();
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        auto *name = editor.findChild<QLineEdit *>(QStringLiteral("chatNameEdit"));
        auto *search = editor.findChild<QLineEdit *>(QStringLiteral("searchLine"));
        auto *list = editor.findChild<QListWidget *>(QStringLiteral("listWidget"));
        auto *picker = editor.findChild<ContactSelectionWidget *>();
        QVERIFY(name && search && list && picker);
        QCOMPARE(ifaceOf(list)->text(QAccessible::Name), QStringLiteral("Участники"));

        name->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClicks(name, QStringLiteral("Road group"));
        QTest::keyClick(name, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        QTest::keyClick(search, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        AccessibleEvents::heard().clear();
        QTest::keyClick(search, Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentRow(), 0);

        QAccessibleInterface *rows = ifaceOf(list);
        // The row itself is told as focused, not only the list.
        QVERIFY2(AccessibleEvents::namesOf(QAccessible::Focus, QAccessible::CheckBox)
                     .contains(rows->child(0)->text(QAccessible::Name)),
                 qPrintable(AccessibleEvents::namesOf(QAccessible::Focus, QAccessible::CheckBox).join('|')));
        QVERIFY(rows->childCount() >= 2);
        QAccessibleInterface *first = rows->child(0);
        // A check box, whose state a screen reader says whether ticked or not
        // (of a list row only once ticked: the bridge has no "checkable").
        QCOMPARE(first->role(), QAccessible::CheckBox);
        QVERIFY(first->state().checkable);
        QVERIFY(!first->state().checked);
        QVERIFY(first->state().focused);
        // The ring is on the row, not round the whole list.
        const QRect row = list->visualItemRect(list->item(0));
        const QRect ring = FocusMark::instance()->markedRect();
        QVERIFY2(ring.height() < list->height()
                     && ring.intersects(QRect(list->viewport()->mapTo(&editor, row.topLeft()), row.size())),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(ring.x())
                                .arg(ring.y())
                                .arg(ring.width())
                                .arg(ring.height())));

        QSignalSpy count(picker, &ContactSelectionWidget::countChanged);
        AccessibleEvents::heard().clear();
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(first->state().checked);
        QCOMPARE(count.count(), 1);
        QCOMPARE(count.last().first().toInt(), 1);
        bool told = false;
        for (const AccessibleEvents::Heard &event : AccessibleEvents::heard())
            told = told
                || (event.type == QAccessible::StateChanged && event.name == first->text(QAccessible::Name));
        QVERIFY2(told, "the row's new state was not told");
        // Regression: screen readers say nothing when a list row is ticked;
        // the tick and the untick are said in words, with whom.
        QTRY_VERIFY(Announcer::lastAnnouncement(list).contains(first->text(QAccessible::Name)));
        QVERIFY2(Announcer::lastAnnouncement(list).contains(QStringLiteral("Отмечено")),
                 qPrintable(Announcer::lastAnnouncement(list)));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(count.last().first().toInt(), 2);
        QCOMPARE(picker->getChecked().size(), 2);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(count.last().first().toInt(), 1);
        QVERIFY(!rows->child(1)->state().checked);
        QTRY_VERIFY2(Announcer::lastAnnouncement(list).contains(QStringLiteral("Снята отметка: ")
                                                                + rows->child(1)->text(QAccessible::Name)),
                     qPrintable(Announcer::lastAnnouncement(list)));

        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentRow(), 0);
        QTest::keyClick(list, Qt::Key_Up);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        // Back down onto the row it had: told again.
        AccessibleEvents::heard().clear();
        QTest::keyClick(search, Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QVERIFY(AccessibleEvents::namesOf(QAccessible::Focus, QAccessible::CheckBox)
                    .contains(rows->child(0)->text(QAccessible::Name)));
        QTest::keyClick(list, Qt::Key_Up);
        QTRY_COMPARE(QApplication::focusWidget(), search);

        QSignalSpy back(&editor, &ChatEditWidget::back);
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(back.count(), 1);
        QVERIFY(name->text().isEmpty());
        QVERIFY(picker->getChecked().isEmpty());
    }
};

QUORVEL_TEST_MAIN(TestPanesAccessible)
#include "tst_panes_accessible.moc"
