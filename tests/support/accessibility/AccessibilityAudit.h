#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGui/qaccessible.h>

class QWidget;

// What a keyboard or screen-reader user meets in a window, read the way an
// assistive tool reads it: through QAccessible, from the window's interface
// down (QML pages hosted in a QQuickWidget included, through the bridge of
// src/common/qml, which these functions install).
//
//   QStringList problems = AccessibilityAudit::problems(&page);
//   QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
//
//   AccessibilityAudit::TabWalk walk = AccessibilityAudit::walkTab(&page);
//   QVERIFY2(walk.missed.isEmpty(), qPrintable(walk.report()));
//   QVERIFY2(walk.unmarked.isEmpty(), qPrintable(walk.report()));
//
// Every line names the object by its path from the window: each step as
// "Class#objectName[Role 'name']", so that whoever reads a failure can find
// the widget or QML item to mend. Link quorvel::test_accessibility.
class AccessibilityAudit
{
public:
    // Makes accessibility active as a screen reader would, on any platform
    // (offscreen included): Qt then sends accessibility events (to the
    // handlers installed with QAccessible::installUpdateHandler) and Qt Quick
    // controls set up their roles. Also installs the QML bridge and the Tab
    // handling of QML pages, as the process set-up does. Call it in
    // initTestCase, before the pages are made.
    static void activate();

    // One accessible object met on the walk.
    struct Object
    {
        QPointer<QObject> object;
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        QRect rect; // on the screen
        QString path;
    };

    // The focusable or actionable objects under `root` (visible ones only)
    // that lack a role saying what they are, a name, or the action that fits
    // their role (press for buttons and tabs, toggle or press for check
    // boxes, set-focus for whatever takes focus). One line per fault:
    // "no name: QDialog#box[Dialog 'Title'] > QPushButton#ok[PushButton '']".
    static QStringList problems(QWidget *root);
    // Every visible object that takes keyboard focus or has an action, in
    // tree order, faulty or not.
    static QList<Object> interactiveObjects(QWidget *root);

    // Tab (or Shift+Tab) pressed through `window` from the control that has
    // focus now (the first one in the focus chain when none has) until focus
    // comes back to where it started or `maxPresses` presses were made.
    struct TabWalk
    {
        QList<Object> visited; // in the order focus reached them
        QStringList missed; // paths of focusable objects focus never reached
        QStringList unmarked; // paths of visited objects whose focus is not seen
        QStringList unaccessible; // focus landed on something with no interface
        bool cameBack = false; // focus returned to its start
        QString report() const; // all of the above, one line each
    };
    enum class Direction { Forward, Backward };
    static TabWalk walkTab(QWidget *window, Direction direction = Direction::Forward, int maxPresses = 200);

    // Whether focus on `control` can be seen: the window's pixels around it
    // (a few pixels beyond its rectangle) differ between the control having
    // keyboard focus and focus being elsewhere.
    static bool focusIsVisible(QWidget *window, QObject *control);

    // The object that has keyboard focus in `window`: the focus widget, or
    // the QML item with active focus inside a focused QQuickWidget.
    static QObject *focusObject(QWidget *window);
    // What a screen reader following focus is on: the focused widget's
    // interface, and inside it the focused child (a list's current row, the
    // focused item of a QML page); null when no widget has focus.
    static QAccessibleInterface *focusedInterface();
    // "Role 'name'" of that, or "nothing" (for tables of where focus lands).
    static QString focusedControl();
    // "Class#objectName[Role 'name']" of one interface, and the chain of
    // those from the top-level interface down to it joined with " > ".
    static QString describe(QAccessibleInterface *iface);
    static QString pathOf(QAccessibleInterface *iface);
    // What is wrong with one interface ("no name", "vague role Client",
    // "no press action"); empty when nothing is.
    static QStringList faultsOf(QAccessibleInterface *iface);
};
