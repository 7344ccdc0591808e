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

// TextInput.Password as an echo mode.
constexpr int kPasswordEcho = 2;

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
// The texts the text events carried (inserted, then removed), in order.
QStringList s_eventTexts;

void recordEvent(QAccessibleEvent *event)
{
    s_events << event->type();
    s_eventObjects << event->object();
    if (event->type() == QAccessible::TextInserted)
        s_eventTexts << static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
    else if (event->type() == QAccessible::TextRemoved)
        s_eventTexts << static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved();
    else if (event->type() == QAccessible::TextUpdated)
        s_eventTexts << static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted()
                     << static_cast<QAccessibleTextUpdateEvent *>(event)->textRemoved();
}

// Counts the questions put to the factories about QML items that have no
// interface (it answers none itself).
int s_plainItemQuestions = 0;

QAccessibleInterface *countingFactory(const QString &, QObject *object)
{
    if (object && object->objectName() == QLatin1String("plain"))
        ++s_plainItemQuestions;
    return nullptr;
}

// Two buttons among many plain items, as on a real page.
const char *kBusyPage = R"(
import QtQuick 2.4
Column {
    width: 300; height: 400
    Repeater {
        model: 60
        Rectangle { objectName: "plain"; width: 300; height: 4; Rectangle { objectName: "plain"; width: 2; height: 2 } }
    }
    Rectangle {
        width: 100; height: 20
        Accessible.role: Accessible.Button
        Accessible.name: "One"
    }
    Rectangle {
        objectName: "plain"
        width: 100; height: 20
        Rectangle {
            width: 100; height: 20
            Accessible.role: Accessible.Button
            Accessible.name: "Two"
        }
    }
}
)";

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

    // Guards against a row that can be ticked being told as a plain row: a
    // screen reader would not say "not checked" of a member not ticked yet.
    void tickableRowIsACheckBox_data()
    {
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<int>("role");
        QTest::newRow("a row that can be ticked") << true << int(QAccessible::CheckBox);
        QTest::newRow("a plain row") << false << int(QAccessible::ListItem);
    }
    void tickableRowIsACheckBox()
    {
        QFETCH(bool, checkable);
        QFETCH(int, role);
        QQuickWidget quick;
        QQmlComponent component(quick.engine());
        const QString page = QStringLiteral(R"(
import QtQuick 2.4
Rectangle {
    width: 200; height: 30
    property bool ticked: false
    Accessible.role: Accessible.ListItem
    Accessible.name: "Карина Смирнова"
    Accessible.checkable: %1
    Accessible.checked: ticked
    Accessible.onToggleAction: ticked = !ticked
}
)");
        component.setData(page.arg(QLatin1String(checkable ? "true" : "false")).toUtf8(),
                          QUrl(QStringLiteral("file:///row.qml")));
        auto *row = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(row, qPrintable(component.errorString()));
        quick.setContent(QUrl(QStringLiteral("file:///row.qml")), &component, row);
        quick.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quick));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row);
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Карина Смирнова"));
        if (!checkable)
            return;
        QVERIFY(iface->state().checkable);
        QVERIFY(!iface->state().checked);
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        s_events.clear();
        s_eventObjects.clear();
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(row->property("ticked").toBool());
        QVERIFY(iface->state().checked);
        QVERIFY(s_events.contains(QAccessible::StateChanged));
        QCOMPARE(s_eventObjects.at(s_events.indexOf(QAccessible::StateChanged)), static_cast<QObject *>(row));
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

    // Guards against a field that hides what is typed going nameless: Qt
    // Quick answers no name for a text field it has marked as a password
    // edit (its echo mode set while a screen reader listens), whatever its
    // Accessible.name says. Shown and hidden again (the eye of a password),
    // the field keeps its name and stays a password edit.
    void hiddenFieldKeepsItsName_data()
    {
        QTest::addColumn<int>("createdWith");
        QTest::newRow("hidden from the start") << kPasswordEcho;
        QTest::newRow("shown from the start") << 0;
    }
    void hiddenFieldKeepsItsName()
    {
        QFETCH(int, createdWith);
        QQuickWidget quick;
        QQmlComponent component(quick.engine());
        component.setData(R"(
import QtQuick 2.12
import QtQuick.Controls 2.12
TextField {
    width: 200; height: 40
    text: "secret"
    property string accessibleName: "Password"
    Accessible.name: accessibleName
}
)",
                          QUrl(QStringLiteral("file:///hidden.qml")));
        QVERIFY(QAccessible::isActive());
        auto *root = qobject_cast<QQuickItem *>(component.beginCreate(quick.engine()->rootContext()));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("echoMode", createdWith);
        component.completeCreate();
        quick.setContent(QUrl(QStringLiteral("file:///hidden.qml")), &component, root);
        quick.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quick));
        // The eye: shown, hidden.
        root->setProperty("echoMode", 0);
        root->setProperty("echoMode", kPasswordEcho);
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(root);
        QVERIFY(field->state().passwordEdit);
        QCOMPARE(field->role(), QAccessible::EditableText);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Password"));
        QVERIFY(!field->text(QAccessible::Value).contains(QLatin1String("secret")));
    }

    // Guards against every question about a page's children walking its
    // plain items through all the factories (a screen reader asks for the
    // children one by one, each question walked the whole page again).
    void childrenAreFoundWithoutTheFactories()
    {
        QQuickWidget quick;
        QQmlComponent component(quick.engine());
        component.setData(kBusyPage, QUrl(QStringLiteral("file:///busy.qml")));
        auto *root = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        quick.setContent(QUrl(QStringLiteral("file:///busy.qml")), &component, root);
        quick.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quick));
        QAccessible::installFactory(countingFactory);
        s_plainItemQuestions = 0;
        QAccessibleInterface *scene = QAccessible::queryAccessibleInterface(&quick)->child(0);
        QCOMPARE(scene->childCount(), 2);
        QStringList names;
        for (int i = 0; i < scene->childCount(); ++i) {
            names << scene->child(i)->text(QAccessible::Name);
            QCOMPARE(scene->indexOfChild(scene->child(i)), i);
            QCOMPARE(scene->child(i)->parent(), scene);
        }
        QAccessible::removeFactory(countingFactory);
        QCOMPARE(names, (QStringList {QStringLiteral("One"), QStringLiteral("Two")}));
        QCOMPARE(s_plainItemQuestions, 0);
    }

    // Guards against the characters typed into a line edit that hides them
    // (a password) going out in its text events, which the platform bridge
    // sends to every listener on the bus (Orca spoke the last character of
    // the sign-in password); a field that shows its text still says it.
    void hiddenTextStaysOutOfTheEvents_data()
    {
        QTest::addColumn<QLineEdit::EchoMode>("echo");
        QTest::addColumn<bool>("hides");
        QTest::newRow("password") << QLineEdit::Password << true;
        QTest::newRow("no echo") << QLineEdit::NoEcho << true;
        QTest::newRow("password while editing") << QLineEdit::PasswordEchoOnEdit << true;
        QTest::newRow("plain text") << QLineEdit::Normal << false;
    }

    void hiddenTextStaysOutOfTheEvents()
    {
        QFETCH(QLineEdit::EchoMode, echo);
        QFETCH(bool, hides);
        QWidget top;
        auto *edit = new QLineEdit(&top);
        edit->setAccessibleName(QStringLiteral("Password"));
        edit->setEchoMode(echo);
        top.show();
        QVERIFY(QTest::qWaitForWindowActive(&top));
        edit->setFocus(Qt::TabFocusReason);
        s_events.clear();
        s_eventTexts.clear();
        QTest::keyClicks(edit, QStringLiteral("secret"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        edit->selectAll();
        edit->insert(QStringLiteral("tic"));
        QCOMPARE(edit->text(), QStringLiteral("tic"));
        QVERIFY2(s_events.contains(QAccessible::TextInserted), "the field sent no text events");
        const QString carried = s_eventTexts.join(QString());
        if (hides) {
            for (const QChar typed : QStringLiteral("secretic"))
                QVERIFY2(!carried.contains(typed),
                         qPrintable(QStringLiteral("the events carried: ") + carried));
            // Still one place for each character typed (a listener learns a key was taken).
            QVERIFY(carried.size() >= 6);
        } else {
            QVERIFY2(carried.contains(QLatin1String("secret")) && carried.contains(QLatin1String("tic")),
                     qPrintable(carried));
        }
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
