// A field that gets the keyboard is told focused before its caret or its
// selection, so that a screen reader says the field (it took a caret move
// first for the field it was in and said nothing); the caret and selection
// are still told, after the focus, and typing in a field told focused is
// told at once.

#include "AccessibilityAudit.h"
#include "FocusToldFirst.h"
#include "TestRunner.h"

#include <QAccessible>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

namespace FocusToldFirstTest {

struct Told
{
    QAccessible::Event type;
    QObject *object;
};
QVector<Told> g_told;

void hear(QAccessibleEvent *event)
{
    g_told.append({event->type(), event->object()});
}

QString describe(const QVector<Told> &told, QObject *field)
{
    QStringList lines;
    for (const Told &event : told) {
        if (event.object == field)
            lines << QString::number(event.type, 16);
    }
    return lines.join(QLatin1Char(' '));
}

} // namespace FocusToldFirstTest

using namespace FocusToldFirstTest;

class TestFocusToldFirst : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AccessibilityAudit::activate();
        QAccessible::installUpdateHandler(FocusToldFirstTest::hear);
        FocusToldFirst::install();
    }
    void cleanupTestCase()
    {
        FocusToldFirst::uninstall();
        QAccessible::installUpdateHandler(nullptr);
    }

    void tabIntoAFieldTellsTheFocusFirst_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("password");
        QTest::newRow("empty password field") << QString() << true;
        QTest::newRow("field with text, chosen on Tab") << QStringLiteral("alice") << false;
    }
    void tabIntoAFieldTellsTheFocusFirst()
    {
        QFETCH(QString, text);
        QFETCH(bool, password);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *login = new QLineEdit(&window);
        login->setAccessibleName(QStringLiteral("Логин"));
        auto *secret = new QLineEdit(&window);
        secret->setAccessibleName(QStringLiteral("Пароль"));
        secret->setText(text);
        if (password)
            secret->setEchoMode(QLineEdit::Password);
        layout->addWidget(login);
        layout->addWidget(secret);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        login->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(login->hasFocus());
        QCoreApplication::processEvents();
        g_told.clear();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(secret->hasFocus());
        QCoreApplication::processEvents();

        int focus = -1;
        int firstOther = -1;
        for (int i = 0; i < g_told.size(); ++i) {
            if (g_told[i].object != secret)
                continue;
            if (g_told[i].type == QAccessible::Focus && focus < 0)
                focus = i;
            if ((g_told[i].type == QAccessible::TextCaretMoved
                 || g_told[i].type == QAccessible::TextSelectionChanged)
                && firstOther < 0)
                firstOther = i;
        }
        QVERIFY2(focus >= 0, qPrintable(describe(g_told, secret)));
        QVERIFY2(
            firstOther < 0 || firstOther > focus,
            qPrintable(QStringLiteral("told of the field (hex event types): ") + describe(g_told, secret)));
        if (!text.isEmpty()) {
            // The text chosen on Tab is still told, after the focus.
            QVERIFY2(firstOther > focus, qPrintable(describe(g_told, secret)));
        }

        // Typing in the field told focused: its caret is told at once.
        g_told.clear();
        QTest::keyClick(secret, Qt::Key_X);
        bool caretAtOnce = false;
        for (const Told &event : g_told)
            caretAtOnce
                = caretAtOnce || (event.object == secret && event.type == QAccessible::TextCaretMoved);
        QVERIFY(caretAtOnce);
    }
};

QUORVEL_TEST_MAIN(TestFocusToldFirst)
#include "tst_focus_told_first.moc"
