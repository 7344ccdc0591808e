// The dialog boxes with a screen reader and the keyboard alone: the kit's
// information box, the authorisation request, and the questions, warnings
// and messages of UserPrompt (a group's deletion among them). Each is named,
// its controls named with their actions, Tab goes round it, Escape (or the
// default button's Return) answers it.

#include "FocusMark.h"
#include "QZKWidgetInfoDialog.h"
#include "SectionAccess.h"
#include "SubscribeRequestDialog.h"
#include "TestRunner.h"
#include "UserPrompt.h"

#include <QMessageBox>
#include <QPointer>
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

    void informationBox()
    {
        QZKWidgetInfoDialog dialog;
        dialog.setTitle(QStringLiteral("Код скопирован"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The kit's close cross shows only its icon and has no name yet: the
        // kit is mended on its own branch.
        const QStringList problems = AccessibilityAudit::problems(&dialog);
        QEXPECT_FAIL("", "the kit's close cross of QZKWidgetInfoDialog has no name", Continue);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems.first().startsWith(QStringLiteral("no name: ")));
        tabInto(&dialog);
        const AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(&dialog);
        SECTION_WALK_OK(walk);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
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
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box.data(),
                        Qt::Key_Escape);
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
