// The Notes section with a screen reader and the keyboard alone, on the demo
// vault of our server: the folder list, a record opened and edited with keys
// only, and each record kind's page.

#include "AppModule.h"
#include "DemoOrganisation.h"
#include "DemoVault.h"
#include "Director.h"
#include "EntityWidget.h"
#include "FocusMark.h"
#include "Folder.h"
#include "NodeModel.h"
#include "NoteListWidget.h"
#include "NoteSection.h"
#include "NotesRig.h"
#include "NotesSectionRig.h"
#include "SectionAccess.h"
#include "TestRunner.h"

#include <QHBoxLayout>
#include <QQuickStyle>

using namespace logic::note;
using namespace TestSupport;
using namespace SectionAccess;

namespace {

// "Role 'name'" of each focus event as it leaves for the platform (installed
// below the QML bridge, which drops or passes on Qt Quick's own).
QStringList s_notesFocusTold;

void recordNotesFocusTold(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    if (event->type() == QAccessible::Focus && iface)
        s_notesFocusTold << QStringLiteral("%1 '%2'").arg(roleName(iface->role()),
                                                          iface->text(QAccessible::Name));
}

// "Role 'name'" of every shown object under `root` whose state says focused.
QStringList sayFocused(QWidget *root)
{
    QStringList focused;
    for (QAccessibleInterface *iface : shownInterfaces(root)) {
        if (iface->state().focused)
            focused << QStringLiteral("%1 '%2'").arg(roleName(iface->role()), iface->text(QAccessible::Name));
    }
    return focused;
}

} // namespace

class TestNotesAccess : public QObject
{
    Q_OBJECT

private:
    NotesSectionRig m_rig;

    Director *director() { return m_rig.section->director(); }
    EntityWidget *page() { return m_rig.section->entityWidget(); }
    QStringList rows() const { return m_rig.rows(); }
    QString focusName()
    {
        QObject *focused = AccessibilityAudit::focusObject(m_rig.window.get());
        QAccessibleInterface *iface = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QString();
    }
    // Tab (from where focus is) until the control of that name has focus.
    bool tabTo(const QString &name)
    {
        for (int press = 0; press < 40; ++press) {
            if (focusName() == name)
                return true;
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_rig.window.get();
            QTest::keyClick(target, Qt::Key_Tab);
        }
        return focusName() == name;
    }
    void key(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_rig.window.get(), key);
    }
    // From "Добавить запись" (focused): its menu opened with Space, the entry
    // of that kind reached with Down and chosen with Return; the menu closes.
    void chooseFromAddMenu(const QString &kind)
    {
        key(Qt::Key_Space);
        QObject *menu
            = m_rig.section->listWidget()->rootObject()->findChild<QObject *>(QStringLiteral("addMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        for (int press = 0; press < 8 && focusName() != kind; ++press)
            key(Qt::Key_Down);
        QCOMPARE(focusName(), kind);
        key(Qt::Key_Return);
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Quorvel::AppModule::registerQmlTypes();
        QAccessible::installUpdateHandler(&recordNotesFocusTold);
        AccessibilityAudit::activate();
        FocusMark::install();
    }

    void init() { m_rig.start(); }
    void cleanup() { m_rig.stop(); }

    // The folder list: the home button, the add button and the list with its
    // rows, named; Tab visits them and comes back.
    void folderList()
    {
        QTest::qWait(100);
        SECTION_NO_PROBLEMS(m_rig.window.get());
        SECTION_FIND(home, m_rig.window.get(), QAccessible::Button, QStringLiteral("Корневая папка"));
        SECTION_FIND(add, m_rig.window.get(), QAccessible::Button, QStringLiteral("Добавить запись"));
        SECTION_FIND(list, m_rig.window.get(), QAccessible::List, QStringLiteral("Записи"));
        SECTION_FIND(work, m_rig.window.get(), QAccessible::ListItem, QStringLiteral("Работа"));
        SECTION_FIND(todo, m_rig.window.get(), QAccessible::ListItem, QStringLiteral("Список дел"));
        Q_UNUSED(home)
        Q_UNUSED(list)
        Q_UNUSED(todo)
        tabInto(m_rig.window.get());
        const AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(m_rig.window.get());
        SECTION_WALK_OK(walk);
        // The list's stop is its current row (the first, when it had none),
        // then the erase button the current row shows.
        QCOMPARE(visitedNames(walk),
                 (QStringList {"Корневая папка", "Добавить запись", "Работа", "Удалить"}));

        // A row's press action opens the folder; the up row's goes back.
        act(work, QAccessibleActionInterface::pressAction());
        QVERIFY(work->state().selected);
        act(add, QAccessibleActionInterface::pressAction());
        QObject *menu
            = m_rig.section->listWidget()->rootObject()->findChild<QObject *>(QStringLiteral("addMenu"));
        QTRY_VERIFY(menu->property("opened").toBool());
        for (const char *kind :
             {"Аккаунт", "Заметка", "Контакт", "Банковская карта", "Файл", "Новая папка"}) {
            SECTION_FIND(entry, m_rig.window.get(), QAccessible::MenuItem, kind);
            Q_UNUSED(entry)
        }
        QTest::keyClick(m_rig.section->listWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("opened").toBool());
    }

    // The road with keys alone: into the list, down to a memo, Return opens
    // it on the record page; a change typed there is saved with the
    // keyboard; Backspace in a folder goes up.
    void keyboardOpensAndEditsARecord()
    {
        m_rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window.get()));
        m_rig.section->listWidget()->setFocus(Qt::TabFocusReason);
        QVERIFY(tabTo(QStringLiteral("Работа")));
        key(Qt::Key_Down);
        SECTION_FIND(todo, m_rig.window.get(), QAccessible::ListItem, QStringLiteral("Список дел"));
        QTRY_VERIFY(todo->state().selected);
        key(Qt::Key_Return);
        QTRY_VERIFY(page()->rootObject());
        QTRY_COMPARE(page()->rootObject()->property("title").toString(), QStringLiteral("Список дел"));

        QVERIFY(tabTo(QStringLiteral("Название")));
        SECTION_NO_PROBLEMS(m_rig.window.get());
        SECTION_FIND(text, m_rig.window.get(), QAccessible::EditableText, QStringLiteral("Текст"));
        SECTION_FIND(close, m_rig.window.get(), QAccessible::Button, QStringLiteral("Закрыть"));
        Q_UNUSED(text)
        Q_UNUSED(close)
        key(Qt::Key_End);
        QTest::keyClicks(page(), QStringLiteral(" 2"));
        QVERIFY(tabTo(QStringLiteral("Изменить")));
        key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), (QStringList {"Работа", "Список дел 2"}), QuorvelTest::kEventWait);
        // Stored: nothing is left to save, and the list says the new name.
        QQuickItem *accept = page()->rootObject()->findChild<QQuickItem *>(QStringLiteral("acceptButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!accept->isVisible(), QuorvelTest::kEventWait);
        QTRY_VERIFY(
            SectionAccess::find(m_rig.window.get(), QAccessible::ListItem, QStringLiteral("Список дел 2")));
        // The message said so, and closed by itself.
        QObject *ok = page()->rootObject()->findChild<QObject *>(QStringLiteral("okPopup"));
        QVERIFY(!ok->property("message").toString().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!ok->property("visible").toBool(), QuorvelTest::kEventWait);

        // Into the folder with Return, back up with Backspace.
        QVERIFY(tabTo(QStringLiteral("Список дел 2")));
        key(Qt::Key_Up);
        key(Qt::Key_Return);
        QTRY_COMPARE(rows(), (QStringList {"Почта", "Бухгалтерия"}));
        SECTION_FIND(up, m_rig.window.get(), QAccessible::ListItem, QStringLiteral("На уровень выше"));
        Q_UNUSED(up)
        key(Qt::Key_Backspace);
        QTRY_COMPARE(rows(), (QStringList {"Работа", "Список дел 2"}));
    }

    // The list's dialog boxes with the keyboard: Delete on a row asks first
    // (named, its answers named, focus on the first, Tab inside it, Escape
    // keeps the record); the add menu's new folder asks its name, typed and
    // confirmed with Return.
    void deletionAndNewFolderBoxes()
    {
        m_rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window.get()));
        keepPicture(m_rig.window.get(), QStringLiteral("notes-no-focus"));
        m_rig.section->listWidget()->setFocus(Qt::TabFocusReason);
        QVERIFY(tabTo(QStringLiteral("Работа")));
        key(Qt::Key_Down);
        keepPicture(m_rig.window.get(), QStringLiteral("notes-focus"));
        key(Qt::Key_Delete);
        QObject *question
            = m_rig.section->listWidget()->rootObject()->findChild<QObject *>(QStringLiteral("deletePopup"));
        QVERIFY(question);
        QTRY_VERIFY(question->property("opened").toBool());
        // The question says what goes, and starts on its safe answer.
        SECTION_FIND(dialog, m_rig.window.get(), QAccessible::Dialog,
                     QStringLiteral("Удалить «Список дел»?"));
        Q_UNUSED(dialog)
        SECTION_NO_PROBLEMS(m_rig.window.get());
        QTRY_COMPARE(focusName(), QStringLiteral("Нет"));
        keepPicture(m_rig.window.get(), QStringLiteral("notes-deletion-question"));
        // Escape: the keyboard is back on the row the question was about
        // (Qt left it on the page's root, where no control has it); asked
        // again for the walk round the question.
        key(Qt::Key_Escape);
        QTRY_VERIFY(!question->property("visible").toBool());
        QTRY_COMPARE(focusName(), QStringLiteral("Список дел"));
        key(Qt::Key_Delete);
        QTRY_VERIFY(question->property("opened").toBool());
        QTRY_COMPARE(focusName(), QStringLiteral("Нет"));
        const AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(m_rig.window.get());
        if (!walk.unaccessible.isEmpty() || !walk.cameBack)
            qWarning().noquote() << walk.report();
        QVERIFY(walk.unaccessible.isEmpty() && walk.cameBack);
        QCOMPARE(visitedNames(walk), (QStringList {"Нет", "Да"}));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!question->property("visible").toBool());
        QCOMPARE(rows(), (QStringList {"Работа", "Список дел"}));

        QVERIFY(tabTo(QStringLiteral("Добавить запись")));
        key(Qt::Key_Space);
        QObject *menu
            = m_rig.section->listWidget()->rootObject()->findChild<QObject *>(QStringLiteral("addMenu"));
        QTRY_VERIFY(menu->property("opened").toBool());
        SECTION_FIND(folderEntry, m_rig.window.get(), QAccessible::MenuItem, QStringLiteral("Новая папка"));
        act(folderEntry, QAccessibleActionInterface::pressAction());
        QObject *folder
            = m_rig.section->listWidget()->rootObject()->findChild<QObject *>(QStringLiteral("folderPopup"));
        QVERIFY(folder);
        QTRY_VERIFY(folder->property("opened").toBool());
        SECTION_FIND(folderDialog, m_rig.window.get(), QAccessible::Dialog, QStringLiteral("Создать папку"));
        Q_UNUSED(folderDialog)
        SECTION_NO_PROBLEMS(m_rig.window.get());
        QTRY_COMPARE(focusName(), QStringLiteral("Наименование"));
        QTest::keyClicks(m_rig.section->listWidget(), QStringLiteral("Holidays"));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rows().contains(QStringLiteral("Holidays")), QuorvelTest::kEventWait);
        // The box opened from the add menu: the keyboard is back on the
        // button that opened the menu, not on the list around it.
        QTRY_COMPARE(focusName(), QStringLiteral("Добавить запись"));
    }

    // A record opened from its row or made from the add menu: what is told
    // last is where the keyboard is, the focus mark is round it and keys act
    // on it. Return (or Enter) goes on into the record's first field, as a
    // new record does; a click leaves the keyboard on the row it hit. The
    // page around the fields is never told: it was, as a page tab, while
    // the keyboard and its mark stayed on the row.
    void openingTellsWhereTheKeyboardIs_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("focusAfter");
        const QString field = QStringLiteral("EditableText 'Название'");
        QTest::newRow("Return on the row") << "Return" << field;
        QTest::newRow("Enter on the row") << "Enter" << field;
        QTest::newRow("new memo, add menu") << "Заметка" << field;
        QTest::newRow("click on the row") << "click" << QStringLiteral("ListItem 'Список дел'");
    }
    void openingTellsWhereTheKeyboardIs()
    {
        QFETCH(QString, road);
        QFETCH(QString, focusAfter);
        m_rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window.get()));
        m_rig.section->listWidget()->setFocus(Qt::TabFocusReason);
        if (road == QLatin1String("click")) {
            QQuickItem *list = m_rig.section->listWidget()->rootObject()->findChild<QQuickItem *>(
                QStringLiteral("nodeList"));
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 1));
            QVERIFY(row);
            s_notesFocusTold.clear();
            QTest::mouseClick(m_rig.section->listWidget(), Qt::LeftButton, Qt::NoModifier,
                              row->mapToScene(QPointF(row->width() / 3, row->height() / 2)).toPoint());
        } else if (road == QLatin1String("Return") || road == QLatin1String("Enter")) {
            QVERIFY(tabTo(QStringLiteral("Работа")));
            key(Qt::Key_Down);
            QTRY_COMPARE(focusName(), QStringLiteral("Список дел"));
            s_notesFocusTold.clear();
            key(road == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Enter);
        } else {
            QVERIFY(tabTo(QStringLiteral("Добавить запись")));
            s_notesFocusTold.clear();
            chooseFromAddMenu(road);
            QVERIFY(!QTest::currentTestFailed());
        }
        QTRY_VERIFY(page()->rootObject());
        QTest::qWait(200);
        const QString told = s_notesFocusTold.join(QStringLiteral(" | "));
        QVERIFY2(!told.contains(QStringLiteral("PageTab")), qPrintable(told));
        QCOMPARE(AccessibilityAudit::focusedControl(), focusAfter);
        QVERIFY2(s_notesFocusTold.value(s_notesFocusTold.size() - 1) == focusAfter
                     || (road == QLatin1String("click") && s_notesFocusTold.isEmpty()),
                 qPrintable(told));
        // The mark is round that control (it shows from the keyboard's use).
        QObject *focused = AccessibilityAudit::focusObject(m_rig.window.get());
        QVERIFY(focused);
        keepPicture(m_rig.window.get(), QStringLiteral("opened-") + road);
        if (road != QLatin1String("click")) {
            QVERIFY(FocusMark::instance()->isShown());
            const QRect control = QAccessible::queryAccessibleInterface(focused)->rect();
            const QRect ring = FocusMark::instance()->markedRect();
            const QPoint ringCentre = m_rig.window->mapToGlobal(ring.center());
            QVERIFY2(control.adjusted(-4, -4, 4, 4).contains(ringCentre),
                     qPrintable(QStringLiteral("ring round %1,%2 %3x%4, control %5,%6 %7x%8")
                                    .arg(ring.x())
                                    .arg(ring.y())
                                    .arg(ring.width())
                                    .arg(ring.height())
                                    .arg(m_rig.window->mapFromGlobal(control.topLeft()).x())
                                    .arg(m_rig.window->mapFromGlobal(control.topLeft()).y())
                                    .arg(control.width())
                                    .arg(control.height())));
        }
        // The keys act there.
        if (road == QLatin1String("click")) {
            s_notesFocusTold.clear();
            key(Qt::Key_Up);
            QTRY_COMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("ListItem 'Работа'"));
            QCOMPARE(s_notesFocusTold.value(s_notesFocusTold.size() - 1),
                     QStringLiteral("ListItem 'Работа'"));
        } else {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Xy"));
            QVERIFY2(focused->property("text").toString().contains(QStringLiteral("Xy")),
                     qPrintable(focused->property("text").toString()));
        }
    }

    // Only the control the keyboard is on says it is focused: not the list
    // around its row, not the row around its erase button, not the record
    // page's own field while the keyboard is in the list.
    void onlyTheKeyboardsControlSaysFocused()
    {
        m_rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window.get()));
        m_rig.section->listWidget()->setFocus(Qt::TabFocusReason);
        QVERIFY(tabTo(QStringLiteral("Работа")));
        QCOMPARE(sayFocused(m_rig.window.get()), QStringList {"ListItem 'Работа'"});
        key(Qt::Key_Tab);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("Button 'Удалить'"));
        QCOMPARE(sayFocused(m_rig.window.get()), QStringList {"Button 'Удалить'"});
        QVERIFY(tabTo(QStringLiteral("Работа")));
        key(Qt::Key_Down);
        QTRY_COMPARE(focusName(), QStringLiteral("Список дел"));
        key(Qt::Key_Return);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("EditableText 'Название'"));
        QCOMPARE(sayFocused(m_rig.window.get()), QStringList {"EditableText 'Название'"});
        // Back in the list (Shift+Tab, onto the row's erase button), the
        // page's field keeps its place in the page but not the keyboard.
        key(Qt::Key_Backtab);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("Button 'Удалить'"));
        QCOMPARE(sayFocused(m_rig.window.get()), QStringList {"Button 'Удалить'"});
    }

    // Saved with the keyboard from its Create or Change button (which goes
    // once nothing is left to save): the keyboard is back in the last field
    // it was in, the one Tab left for the button, as after saving anywhere
    // else, not on the page around the fields; the list shows the record.
    void savingKeepsTheKeyboardInTheRecord_data()
    {
        QTest::addColumn<QString>("kind"); // empty: the memo "Список дел" opened from the list
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saveButton");
        QTest::addColumn<QString>("savedRow");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("change, title") << QString() << "Название"
                                       << " 2"
                                       << "Изменить"
                                       << "Список дел 2"
                                       << "Текст";
        QTest::newRow("change, text") << QString() << "Текст"
                                      << " and bread"
                                      << "Изменить"
                                      << "Список дел"
                                      << "Текст";
        QTest::newRow("new memo") << "Заметка"
                                  << "Название"
                                  << "Shopping"
                                  << "Создать"
                                  << "Shopping"
                                  << "Текст";
        // Its last field is the comment, after the password and its eye.
        QTest::newRow("new account") << "Аккаунт"
                                     << "Название"
                                     << "Mail box"
                                     << "Создать"
                                     << "Mail box"
                                     << "Комментарий";
    }
    void savingKeepsTheKeyboardInTheRecord()
    {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, saveButton);
        QFETCH(QString, savedRow);
        QFETCH(QString, focusAfter);
        m_rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window.get()));
        if (kind.isEmpty()) {
            m_rig.section->listWidget()->setFocus(Qt::TabFocusReason);
            QVERIFY(tabTo(QStringLiteral("Работа")));
            key(Qt::Key_Down);
            key(Qt::Key_Return);
            QTRY_VERIFY(page()->rootObject());
            QTRY_COMPARE(page()->rootObject()->property("title").toString(), QStringLiteral("Список дел"));
        } else {
            m_rig.section->listWidget()->setFocus(Qt::TabFocusReason);
            QVERIFY(tabTo(QStringLiteral("Добавить запись")));
            chooseFromAddMenu(kind);
            QVERIFY(!QTest::currentTestFailed());
            QTRY_VERIFY(page()->rootObject());
        }
        QVERIFY(tabTo(field));
        key(Qt::Key_End);
        QTest::keyClicks(page(), typed);
        QVERIFY(tabTo(saveButton));
        key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(rows().contains(savedRow), QuorvelTest::kEventWait);
        QQuickItem *accept = page()->rootObject()->findChild<QQuickItem *>(QStringLiteral("acceptButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!accept->isVisible(), QuorvelTest::kEventWait);
        QObject *ok = page()->rootObject()->findChild<QObject *>(QStringLiteral("okPopup"));
        QTRY_VERIFY_WITH_TIMEOUT(!ok->property("visible").toBool(), QuorvelTest::kEventWait);
        QTRY_COMPARE(AccessibilityAudit::focusedControl(),
                     QStringLiteral("EditableText '%1'").arg(focusAfter));
        // Nothing later moves it, and typing goes on in that field.
        QTest::qWait(100);
        QCOMPARE(AccessibilityAudit::focusedControl(), QStringLiteral("EditableText '%1'").arg(focusAfter));
        QTest::keyClicks(page(), QStringLiteral("!"));
        QQuickItem *focused = qobject_cast<QQuickItem *>(AccessibilityAudit::focusObject(m_rig.window.get()));
        QVERIFY(focused);
        QVERIFY2(focused->property("text").toString().contains(QLatin1Char('!')),
                 qPrintable(focused->property("text").toString()));
    }

    // Regression: the eye of a password field showed the password only
    // while the mouse held it; Tab did not reach it. Now Tab reaches it,
    // Space or Enter on it shows and hides the password, and it is a check
    // box, ticked while the password is shown: as a button its state was
    // on the bus but no screen reader said it.
    void passwordEyeByKeyboard()
    {
        m_rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window.get()));
        SECTION_FIND(add, m_rig.window.get(), QAccessible::Button, QStringLiteral("Добавить запись"));
        act(add, QAccessibleActionInterface::pressAction());
        QObject *menu
            = m_rig.section->listWidget()->rootObject()->findChild<QObject *>(QStringLiteral("addMenu"));
        QTRY_VERIFY(menu->property("opened").toBool());
        SECTION_FIND(entry, m_rig.window.get(), QAccessible::MenuItem, QStringLiteral("Аккаунт"));
        act(entry, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(page()->rootObject());
        QTRY_VERIFY(!menu->property("visible").toBool());
        QQuickItem *secret = page()->rootObject()->findChild<QQuickItem *>(QStringLiteral("passwordField"));
        QVERIFY(secret);
        secret->setProperty("text", QStringLiteral("s3cret"));
        const int hidden = secret->property("echoMode").toInt();
        QVERIFY(hidden != 0);

        tabInto(m_rig.window.get());
        QVERIFY(tabTo(QStringLiteral("Показать пароль")));
        SECTION_FIND(eye, m_rig.window.get(), QAccessible::CheckBox, QStringLiteral("Показать пароль"));
        QVERIFY(eye->state().checkable);
        QVERIFY(eye->state().focused);
        QVERIFY(!eye->state().checked);
        key(Qt::Key_Space);
        QTRY_COMPARE(secret->property("echoMode").toInt(), 0);
        QVERIFY(eye->state().checked);
        key(Qt::Key_Return);
        QTRY_COMPARE(secret->property("echoMode").toInt(), hidden);
        QVERIFY(!eye->state().checked);
        // Hidden again, the field is still named by its label.
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(secret);
        QVERIFY(field->state().passwordEdit);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Пароль"));
        // A screen reader's toggle does the same.
        act(eye, QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(secret->property("echoMode").toInt(), 0);
    }

    // A record page closed with the keyboard in it (Escape, or Space on
    // "Закрыть") gives the keyboard back to what opened it: the row, or the
    // add button whose menu made a new record. Regression: it stayed on the
    // emptied page, an unnamed pane for a screen reader, and Tab went on
    // from there.
    void closingGivesTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("kind"); // empty: the memo "Список дел" opened from its row
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<QString>("opener");
        QTest::newRow("row, Escape") << QString() << true << "Список дел";
        QTest::newRow("row, Close") << QString() << false << "Список дел";
        QTest::newRow("add menu, Escape") << "Заметка" << true << "Добавить запись";
        QTest::newRow("add menu, Close") << "Аккаунт" << false << "Добавить запись";
    }
    void closingGivesTheKeyboardBack()
    {
        QFETCH(QString, kind);
        QFETCH(bool, byEscape);
        QFETCH(QString, opener);
        m_rig.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window.get()));
        m_rig.section->listWidget()->setFocus(Qt::TabFocusReason);
        if (kind.isEmpty()) {
            QVERIFY(tabTo(QStringLiteral("Работа")));
            key(Qt::Key_Down);
            QTRY_COMPARE(focusName(), opener);
            key(Qt::Key_Return);
        } else {
            QVERIFY(tabTo(opener));
            chooseFromAddMenu(kind);
            QVERIFY(!QTest::currentTestFailed());
        }
        QTRY_VERIFY(page()->rootObject());
        QVERIFY(tabTo(QStringLiteral("Название")));
        if (byEscape) {
            key(Qt::Key_Escape);
        } else {
            QVERIFY(tabTo(QStringLiteral("Закрыть")));
            key(Qt::Key_Space);
        }
        QTRY_VERIFY(!page()->rootObject());
        QTRY_COMPARE(focusName(), opener);
        QCOMPARE(QApplication::focusWidget(), m_rig.section->listWidget());
        QTest::qWait(50);
        QCOMPARE(focusName(), opener);
    }

    // Each kind's page, new: its fields named by their labels, its buttons
    // named; Tab goes from the list through the page and back.
    void recordKindPages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("account") << "Аккаунт" << QStringList {"Название", "Логин", "Пароль",
                                                              "Email",    "Адрес", "Комментарий"};
        QTest::newRow("memo") << "Заметка" << QStringList {"Название", "Текст"};
        QTest::newRow("contact") << "Контакт"
                                 << QStringList {"Название", "Имя", "Фамилия", "Телефон", "Email"};
        QTest::newRow("bank card") << "Банковская карта"
                                   << QStringList {"Название", "Номер карты", "Имя держателя", "CVV/CVC"};
    }
    void recordKindPages()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, fields);
        SECTION_FIND(add, m_rig.window.get(), QAccessible::Button, QStringLiteral("Добавить запись"));
        act(add, QAccessibleActionInterface::pressAction());
        QObject *menu
            = m_rig.section->listWidget()->rootObject()->findChild<QObject *>(QStringLiteral("addMenu"));
        QTRY_VERIFY(menu->property("opened").toBool());
        SECTION_FIND(entry, m_rig.window.get(), QAccessible::MenuItem, kind);
        act(entry, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(page()->rootObject());
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTest::qWait(50);

        SECTION_NO_PROBLEMS(m_rig.window.get());
        tabInto(m_rig.window.get());
        const AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(m_rig.window.get());
        SECTION_WALK_OK(walk);
        const QStringList visited = visitedNames(walk);
        for (const QString &field : fields) {
            QVERIFY2(SectionAccess::find(m_rig.window.get(), QAccessible::EditableText, field),
                     qPrintable(field + QLatin1Char('\n') + listing(m_rig.window.get())));
            QVERIFY2(visited.contains(field), qPrintable(field + QLatin1Char('\n') + walk.report()));
        }
        QVERIFY2(visited.contains(QStringLiteral("Закрыть")), qPrintable(walk.report()));
        QVERIFY2(visited.contains(QStringLiteral("Работа")), qPrintable(walk.report()));
        // In reading order: the fields from the top, then the page's buttons
        // below them; typed in, the store button comes right after the last
        // field, and Close after it.
        int previous = -1;
        for (const QString &field : fields) {
            const int at = visited.indexOf(field);
            QVERIFY2(at > previous, qPrintable(field + QLatin1String(" out of order\n") + walk.report()));
            previous = at;
        }
        QVERIFY2(visited.indexOf(QStringLiteral("Закрыть")) > previous, qPrintable(walk.report()));
        QVERIFY(tabTo(fields.first()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("New"));
        QStringList passed;
        for (int press = 0; press < 40 && focusName() != QStringLiteral("Отменить"); ++press) {
            key(Qt::Key_Tab);
            passed << focusName();
        }
        QCOMPARE(focusName(), QStringLiteral("Отменить"));
        for (const char *listControl : {"Корневая папка", "Добавить запись", "Работа", "Удалить"})
            QVERIFY2(!passed.contains(QString::fromUtf8(listControl)),
                     qPrintable(passed.join(QStringLiteral(", "))));
        key(Qt::Key_Tab);
        QTRY_COMPARE(focusName(), QStringLiteral("Создать"));
        key(Qt::Key_Tab);
        QTRY_COMPARE(focusName(), QStringLiteral("Закрыть"));

        // Escape on the page closes it.
        QVERIFY(tabTo(fields.first()));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!page()->rootObject());
    }
};

QUORVEL_TEST_MAIN(TestNotesAccess)
#include "tst_notes_access.moc"
