// A menu opened from the keyboard starts on its first entry that can be
// chosen, and that entry is told focused to assistive tools; opened with
// the mouse it starts on nothing.

#include "AccessibilityAudit.h"
#include "KeyboardMenuEntry.h"
#include "TestRunner.h"

#include <QAccessible>
#include <QMenu>
#include <QPointer>
#include <QtTest>

namespace {

QStringList g_focusTold;

void hear(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus)
        return;
    // A menu's entry: the event's interface is the entry's.
    QAccessibleInterface *iface = event->accessibleInterface();
    g_focusTold << (iface ? iface->text(QAccessible::Name) : QString());
}

// A pane that opens its menu as the person asks for it, by key or by click.
class Pane : public QWidget
{
public:
    Pane()
    {
        menu = new QMenu(this);
        menu->addAction(QStringLiteral("Ответить"))->setEnabled(false);
        menu->addSeparator();
        menu->addAction(QStringLiteral("Копировать"));
        menu->addAction(QStringLiteral("Удалить"));
        setFocusPolicy(Qt::StrongFocus);
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }
    QPointer<QMenu> menu;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override { menu->popup(mapToGlobal(event->pos())); }
};

} // namespace

class TestKeyboardMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        AccessibilityAudit::activate();
        QAccessible::installUpdateHandler(hear);
        KeyboardMenuEntry::install();
    }
    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }

    void startsOnTheFirstEntryFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<QString>("active");
        QTest::newRow("menu key") << true << QStringLiteral("Копировать");
        QTest::newRow("right click") << false << QString();
    }
    void startsOnTheFirstEntryFromTheKeyboard()
    {
        QFETCH(bool, byKeyboard);
        QFETCH(QString, active);
        Pane pane;
        pane.resize(300, 200);
        pane.show();
        pane.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        pane.setFocus();
        g_focusTold.clear();
        if (byKeyboard) {
            QTest::keyPress(&pane, Qt::Key_Menu);
            QContextMenuEvent asked(QContextMenuEvent::Keyboard, QPoint(10, 10));
            QApplication::sendEvent(&pane, &asked);
            QTest::keyRelease(&pane, Qt::Key_Menu);
        } else {
            QTest::mousePress(&pane, Qt::RightButton, {}, QPoint(10, 10));
            QContextMenuEvent asked(QContextMenuEvent::Mouse, QPoint(10, 10));
            QApplication::sendEvent(&pane, &asked);
            QTest::mouseRelease(&pane, Qt::RightButton, {}, QPoint(10, 10));
        }
        QTRY_VERIFY(pane.menu->isVisible());
        QTest::qWait(100);
        QCOMPARE(pane.menu->activeAction() ? pane.menu->activeAction()->text() : QString(), active);
        if (!active.isEmpty())
            QVERIFY2(g_focusTold.contains(active), qPrintable(g_focusTold.join(QLatin1Char('|'))));
        pane.menu->close();
    }
};

QUORVEL_TEST_MAIN(TestKeyboardMenu)
#include "tst_keyboard_menu.moc"
