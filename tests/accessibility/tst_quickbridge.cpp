#include "AccessibilityAudit.h"
#include "QuickWidgetAccessibility.h"
#include "TestRunner.h"

#include <QLineEdit>
#include <QPushButton>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A page of two named buttons and one item without a name, in a widget window
// beside a line edit.
const char *kPage = R"(
import QtQuick 2.4
Rectangle {
    width: 300; height: 120
    Row {
        objectName: "row"
        Rectangle {
            objectName: "first"
            width: 100; height: 40
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "First"
            Accessible.onPressAction: pressed = pressed + 1
            property int pressed: 0
        }
        Item {
            width: 10; height: 10
            Rectangle {
                objectName: "second"
                width: 100; height: 40
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: "Second"
                Accessible.onPressAction: {}
            }
        }
        Rectangle {
            objectName: "nameless"
            width: 40; height: 40
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.onPressAction: {}
        }
    }
}
)";

QList<QAccessible::Event> s_events;
QList<QObject *> s_eventObjects;

void recordEvent(QAccessibleEvent *event)
{
    s_events << event->type();
    s_eventObjects << event->object();
}

struct Window
{
    Window()
    {
        auto *layout = new QVBoxLayout(&top);
        edit = new QLineEdit(&top);
        edit->setAccessibleName(QStringLiteral("Edit"));
        layout->addWidget(edit);
        quick = new QQuickWidget(&top);
        quick->setObjectName(QStringLiteral("page"));
        quick->setResizeMode(QQuickWidget::SizeRootObjectToView);
        quick->setMinimumSize(300, 120);
        QQmlComponent component(quick->engine());
        component.setData(kPage, QUrl(QStringLiteral("file:///page.qml")));
        root = qobject_cast<QQuickItem *>(component.create());
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        quick->setContent(QUrl(QStringLiteral("file:///page.qml")), &component, root);
        layout->addWidget(quick);
        top.move(40, 30);
        top.show();
    }

    QQuickItem *item(const char *name) const { return root->findChild<QQuickItem *>(QLatin1String(name)); }

    QWidget top;
    QLineEdit *edit = nullptr;
    QQuickWidget *quick = nullptr;
    QQuickItem *root = nullptr;
};

} // namespace

class TestQuickBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A recorder before the bridge: the bridge passes every event on to it.
        QAccessible::installUpdateHandler(recordEvent);
        AccessibilityAudit::activate();
        QVERIFY(QAccessible::isActive());
    }

    // Guards against the QML items living outside the window's tree.
    void itemsAreChildrenOfTheirWidget()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.top));
        QAccessibleInterface *widget = QAccessible::queryAccessibleInterface(window.quick);
        QVERIFY(widget);
        QCOMPARE(widget->childCount(), 1);
        QAccessibleInterface *scene = widget->child(0);
        QCOMPARE(scene->parent(), widget);
        QCOMPARE(scene->childCount(), 3);
        QStringList names;
        for (int i = 0; i < scene->childCount(); ++i) {
            QAccessibleInterface *item = scene->child(i);
            names << item->text(QAccessible::Name);
            QCOMPARE(item->parent(), scene);
            QCOMPARE(scene->indexOfChild(item), i);
            QCOMPARE(item->role(), QAccessible::Button);
        }
        QCOMPARE(names, (QStringList {QStringLiteral("First"), QStringLiteral("Second"), QString()}));

        // Up from an item, the window's own interface.
        QAccessibleInterface *top = QAccessible::queryAccessibleInterface(&window.top);
        QAccessibleInterface *up = scene->child(1);
        while (up && up != top)
            up = up->parent();
        QCOMPARE(up, top);
    }

    // Guards against rectangles in the scene's own coordinates.
    void rectanglesAreOnTheScreen()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.top));
        window.top.move(200, 150);
        QTRY_COMPARE(window.top.pos(), QPoint(200, 150));
        QAccessibleInterface *second = QAccessible::queryAccessibleInterface(window.item("second"));
        const QPoint expected
            = window.quick->mapToGlobal(window.item("second")->mapToScene(QPointF(0, 0)).toPoint());
        QCOMPARE(second->rect().topLeft(), expected);
        QCOMPARE(
            QAccessible::queryAccessibleInterface(window.quick)->childAt(expected.x() + 5, expected.y() + 5),
            second);
    }

    // Guards against the scene showing as a top-level window of its own.
    void sceneIsNoTopLevelWindow()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.top));
        QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
        for (int i = 0; i < application->childCount(); ++i)
            QVERIFY(!qobject_cast<QQuickWindow *>(application->child(i)->object()));
        QCOMPARE(QuickWidgetAccessibility::hostOf(window.quick->quickWindow()), window.quick);
    }

    void pressActionRunsTheHandler()
    {
        Window window;
        QAccessibleInterface *first = QAccessible::queryAccessibleInterface(window.item("first"));
        QVERIFY(first->actionInterface());
        QVERIFY(first->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(window.item("first")->property("pressed").toInt(), 1);
    }

    // Guards against a screen reader hearing of the widget, not the item
    // that has focus inside it.
    void focusOnTheWidgetNamesTheItem()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window.top));
        window.quick->setFocus(Qt::TabFocusReason);
        window.item("second")->forceActiveFocus();
        QTRY_VERIFY(window.item("second")->hasActiveFocus());
        s_events.clear();
        s_eventObjects.clear();
        QAccessibleEvent event(window.quick, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
        QCOMPARE(s_events, QList<QAccessible::Event> {QAccessible::Focus});
        QCOMPARE(s_eventObjects.first(), window.item("second"));
    }

    // Guards against a password typed into a QML field reaching the bus.
    void passwordFieldKeepsItsText()
    {
        QQuickWidget quick;
        QQmlComponent component(quick.engine());
        component.setData(R"(
import QtQuick 2.4
TextInput {
    width: 200; height: 30
    text: "secret"
    echoMode: TextInput.Password
    Accessible.role: Accessible.EditableText
    Accessible.name: "Password"
}
)",
                          QUrl(QStringLiteral("file:///password.qml")));
        auto *root = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        quick.setContent(QUrl(QStringLiteral("file:///password.qml")), &component, root);
        quick.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quick));
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(root);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Password"));
        QVERIFY(field->state().passwordEdit);
        QVERIFY(!field->text(QAccessible::Value).contains(QLatin1String("secret")));
        QAccessibleTextInterface *text = field->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 6);
        QVERIFY(!text->text(0, text->characterCount()).contains(QLatin1String("secret")));
        int start = 0;
        int end = 0;
        QVERIFY(
            !text->textAtOffset(2, QAccessible::LineBoundary, &start, &end).contains(QLatin1String("cre")));
    }

    void auditFindsTheNamelessItem()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.top));
        const QStringList problems = AccessibilityAudit::problems(&window.top);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith(QLatin1String("no name: ")), qPrintable(problems.first()));
        QVERIFY2(problems.first().contains(QLatin1String("QQuickRectangle#nameless[Button '']")),
                 qPrintable(problems.first()));
    }
};

QUORVEL_TEST_MAIN(TestQuickBridge)
#include "tst_quickbridge.moc"
