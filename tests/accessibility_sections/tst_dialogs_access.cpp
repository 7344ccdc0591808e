// The dialog boxes with a screen reader and the keyboard alone: the kit's
// information box, a group chat's name, the server address, the
// authorisation request, and the questions, warnings
// and messages of UserPrompt (a group's deletion among them). Each is named,
// its controls named with their actions, Tab goes round it, Escape (or the
// default button's Return) answers it.

#include "Announcer.h"
#include "FocusMark.h"
#include "QZKWidgetInfoDialog.h"
#include "SectionAccess.h"
#include "ServerEditorDialog.h"
#include "SubscribeRequestDialog.h"
#include "TestRunner.h"
#include "UserPrompt.h"
#include "ZKGroupDialog.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace SectionAccess;

namespace {

// Checks a dialog as a screen reader and a keyboard user meet it; `names`
// are controls Tab must reach.
void checkDialog(QWidget *dialog, const QStringList &names)
{
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(dialog);
    QVERIFY(box);
    // Qt presents a message box as an alert, any other dialog as a dialog.
    QVERIFY2(box->role() == QAccessible::Dialog || box->role() == QAccessible::AlertMessage,
             qPrintable(AccessibilityAudit::describe(box)));
    QVERIFY(!box->text(QAccessible::Name).isEmpty());
    SECTION_NO_PROBLEMS(dialog);
    tabInto(dialog);
    AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(dialog);
    // A message box's text takes focus from a click, to be selected, and is
    // no Tab stop (Qt's own box): screen readers read it as the alert's text.
    for (int i = walk.missed.size() - 1; i >= 0; --i) {
        if (walk.missed.at(i).contains(QStringLiteral("QLabel#qt_msgbox_label[StaticText")))
            walk.missed.removeAt(i);
    }
    SECTION_WALK_OK(walk);
    for (const QString &name : names)
        QVERIFY2(visitedNames(walk).contains(name), qPrintable(name + QLatin1Char('\n') + walk.report()));
}

} // namespace

class TestDialogsAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AccessibilityAudit::activate();
        FocusMark::install();
    }

    // The kit's information box: named by its text, its close cross named.
    void informationBox()
    {
        QZKWidgetInfoDialog dialog;
        dialog.setTitle(QStringLiteral("Код скопирован"));
        dialog.show();
        checkDialog(&dialog, {"Закрыть", "Ok"});
        QCOMPARE(QAccessible::queryAccessibleInterface(&dialog)->text(QAccessible::Name),
                 QStringLiteral("Код скопирован"));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
    }

    // A new group chat's name: the field named by its label, the cross and
    // the buttons named; typed and saved with the keyboard alone.
    void groupName()
    {
        ZKGroupDialog dialog {std::optional<ZKGroupDialog::Group>()};
        QSignalSpy created(&dialog, &ZKGroupDialog::sgCreateGroup);
        dialog.show();
        checkDialog(&dialog, {"Закрыть", "Название группы", "Сохранить", "Отмена"});
        SECTION_FIND(field, &dialog, QAccessible::EditableText, QStringLiteral("Название группы"));
        Q_UNUSED(field)
        QWidget *edit = dialog.findChild<QWidget *>(QStringLiteral("groupNameEdit"));
        for (int i = 0; i < 10 && QApplication::focusWidget() != edit; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClicks(edit, QStringLiteral("Sales"));
        QWidget *save = dialog.findChild<QWidget *>(QStringLiteral("saveButton"));
        for (int i = 0; i < 10 && QApplication::focusWidget() != save; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), save);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(created.count(), 1);
        QCOMPARE(created.first().first().toString(), QStringLiteral("Sales"));
    }

    // The sign-in page's server address box: the field named by its label;
    // typed and confirmed with Return.
    void serverAddress()
    {
        QWidget page;
        page.show();
        QString typed;
        auto *dialog = new ServerEditorDialog(&page, QStringLiteral("Добавление сервера"),
                                              QStringLiteral("Адрес сервера:"), QString());
        dialog->getText(&page, [&typed](const QString &text) { typed = text; });
        checkDialog(dialog, {"Адрес сервера:"});
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Name),
                 QStringLiteral("Добавление сервера"));
        SECTION_FIND(field, dialog, QAccessible::EditableText, QStringLiteral("Адрес сервера:"));
        Q_UNUSED(field)
        QWidget *edit = dialog->findChild<QWidget *>(QStringLiteral("serverEdit"));
        for (int i = 0; i < 10 && QApplication::focusWidget() != edit; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClicks(edit, QStringLiteral("chat.demo.ru"));
        // The OK button, enabled now, joins the Tab chain.
        QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        const AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(dialog);
        SECTION_WALK_OK(walk);
        bool okVisited = false;
        for (const AccessibilityAudit::Object &object : walk.visited)
            okVisited = okVisited || object.object.data() == ok;
        QVERIFY2(okVisited, qPrintable(walk.report()));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(typed, QStringLiteral("chat.demo.ru"));
    }

    void authorisationRequest()
    {
        SubscribeRequestDialog dialog;
        dialog.show();
        checkDialog(&dialog, {});
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
    }

    // A question of UserPrompt, as a group's deletion asks it: the buttons
    // named by their texts; Escape answers "no".
    void question()
    {
        QPointer<QWidget> box;
        int answer = -2;
        QWidget context;
        UserPrompt::question(
            nullptr, QMessageBox::Question, QStringLiteral("Удаление группы"),
            QStringLiteral("Вы уверены, что хотите удалить группу?"),
            {{QStringLiteral("Да"), QMessageBox::YesRole}, {QStringLiteral("Нет"), QMessageBox::NoRole}},
            &context, [&answer](int index) { answer = index; }, [&box](QWidget *opened) { box = opened; });
        QTRY_VERIFY(box);
        checkDialog(box, {"Да", "Нет"});
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name),
                 QStringLiteral("Удаление группы"));
        // The question itself is said too, not only the title and the button.
        QCOMPARE(Announcer::lastAnnouncement(box), QStringLiteral("Вы уверены, что хотите удалить группу?"));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box.data(),
                        Qt::Key_Escape);
        QTRY_COMPARE(answer, 1);
    }

    // A question opens on its safe answer: Return pressed at once answers
    // "no", and a screen reader hears the focus on it first.
    void questionOpensOnItsSafeAnswer()
    {
        QPointer<QMessageBox> box;
        int answer = -2;
        QWidget context;
        UserPrompt::question(
            nullptr, QMessageBox::Question, QStringLiteral("Удаление чата"),
            QStringLiteral("Вы уверены, что хотите удалить чат?"),
            {{QStringLiteral("Да"), QMessageBox::YesRole}, {QStringLiteral("Нет"), QMessageBox::NoRole}},
            &context, [&answer](int index) { answer = index; },
            [&box](QWidget *opened) { box = qobject_cast<QMessageBox *>(opened); });
        QTRY_VERIFY(box);
        QVERIFY(QTest::qWaitForWindowActive(box));
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(qobject_cast<QPushButton *>(QApplication::focusWidget())->text(), QStringLiteral("Нет"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(answer, 1);
    }

    // A message of UserPrompt: named, its OK button answers Return.
    void message()
    {
        QPointer<QWidget> box;
        bool closed = false;
        QWidget context;
        UserPrompt::information(nullptr, QStringLiteral("Ошибка списка сессий"),
                                QStringLiteral("Код ошибки: 5"), &context, [&closed] { closed = true; });
        QTRY_VERIFY((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    || (box = QApplication::activeWindow()));
        checkDialog(box, {});
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box.data(),
                        Qt::Key_Return);
        QTRY_VERIFY(closed);
    }
};

QUORVEL_TEST_MAIN(TestDialogsAccess)
#include "tst_dialogs_access.moc"
