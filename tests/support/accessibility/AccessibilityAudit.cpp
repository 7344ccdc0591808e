/*
 * Checks a window through its accessibility tree and through real key presses. walk() goes over
 * the shown objects; interactiveObjects() and problems() use it to list controls and their faults.
 * walkTab() presses Tab from control to control, then uses the same walk to find what focus never
 * reached, and compares pictures taken with and without focus to find controls that show no mark.
 * Results are text paths from pathOf(), so a failing test can name the control. Call activate()
 * first, so that the platform's accessibility is switched on; focus checks move the real focus and
 * leave it changed.
 */
#include "AccessibilityAudit.h"

#include "FrameAccessibility.h"
#include "QuickWidgetAccessibility.h"
#include "QuickWidgetTabbing.h"

#include <QApplication>
#include <QImage>
#include <QMetaEnum>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// Also bounds the climbs and descents in pathOf() and focusedInterface(), so a tree whose links
// form a loop can't hang them.
constexpr int kMaxDepth = 80;
// How far beyond a control's rectangle a focus mark may be drawn.
constexpr int kMarkMargin = 4;

// A role value without a name in the enum is shown in hexadecimal.
QString roleName(QAccessible::Role role)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char *key = roles.valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(role, 16);
}

bool isShown(QAccessibleInterface *iface)
{
    const QAccessible::State state = iface->state();
    return !state.invisible && !state.offscreen;
}

// Focusable or offering at least one action is enough, so a clickable label counts although Tab
// can't reach it.
bool isInteractive(QAccessibleInterface *iface)
{
    if (iface->state().focusable)
        return true;
    QAccessibleActionInterface *actions = iface->actionInterface();
    return actions && !actions->actionNames().isEmpty();
}

// Roles that tell a listener nothing about what a control does.
bool isVagueRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::NoRole:
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Border:
    case QAccessible::Grouping:
    case QAccessible::LayeredPane:
    case QAccessible::Whitespace:
    case QAccessible::Separator:
    case QAccessible::Window:
    case QAccessible::Canvas:
    case QAccessible::Graphic:
        return true;
    default:
        return false;
    }
}

// The actions of which one must be there for a role; empty when taking focus
// is all the role needs.
QStringList expectedActions(QAccessible::Role role)
{
    // One of the listed actions is enough. The first is the one faultsOf() names when none is
    // there, so the order matters for the message.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
        return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()};
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
        return {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()};
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
        return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
    default:
        return {};
    }
}

bool hasPressLikeAction(QAccessibleInterface *iface)
{
    QAccessibleActionInterface *actions = iface->actionInterface();
    if (!actions)
        return false;
    const QStringList names = actions->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction())
        || names.contains(QAccessibleActionInterface::toggleAction());
}

// Roles of the parts of a composite control (a list, a tab list, a menu): one
// Tab stop for the whole, the parts reached with the arrow keys.
bool isCompositePart(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Cell:
    case QAccessible::Row:
    case QAccessible::ColumnHeader:
    case QAccessible::RowHeader:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::RadioButton:
        return true;
    default:
        return false;
    }
}

// Visits parents before children. A hidden object ends its branch, so shown children below it are
// not visited either. The seen set keeps an interface that is reachable by two ways from being
// visited twice, and a null or invalid one is skipped, so callers may pass a failed query straight
// in.
template<typename Visit>
void walk(QAccessibleInterface *iface, int depth, QSet<QAccessibleInterface *> &seen, const Visit &visit)
{
    if (!iface || !iface->isValid() || depth > kMaxDepth || seen.contains(iface))
        return;
    seen.insert(iface);
    if (!isShown(iface))
        return;
    visit(iface);
    const int count = iface->childCount();
    for (int i = 0; i < count; ++i)
        walk(iface->child(i), depth + 1, seen, visit);
}

// The rectangle and path are those of this moment; walkTab() later uses the stored rectangle to
// take its second picture of the same place.
AccessibilityAudit::Object objectOf(QAccessibleInterface *iface)
{
    AccessibilityAudit::Object object;
    object.object = iface->object();
    object.role = iface->role();
    object.name = iface->text(QAccessible::Name);
    object.rect = iface->rect();
    object.path = AccessibilityAudit::pathOf(iface);
    return object;
}

// The nearest object at or above `object` that has an accessible interface.
QAccessibleInterface *accessibleFor(QObject *object)
{
    for (QObject *candidate = object; candidate;) {
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(candidate))
            return iface;
        // A Quick item is followed through its visual parent, since its QObject parent may be
        // something outside the visible tree.
        if (auto *item = qobject_cast<QQuickItem *>(candidate))
            candidate = item->parentItem();
        else
            candidate = candidate->parent();
    }
    return nullptr;
}

// The pixels of `window` around a screen rectangle.
QImage grabAround(QWidget *window, const QRect &screenRect)
{
    // Only the corner needs mapping, the size stays the same. A control of 100 by 30 gives an area
    // of 108 by 38, so a ring drawn just outside it is included. The fixed format lets two grabs
    // be compared with ==.
    const QRect local(window->mapFromGlobal(screenRect.topLeft()), screenRect.size());
    return window->grab(local.adjusted(-kMarkMargin, -kMarkMargin, kMarkMargin, kMarkMargin))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// The widget that takes key events for `object`: itself, or the QQuickWidget
// whose scene holds the item.
QWidget *hostWidget(QObject *object)
{
    if (auto *widget = qobject_cast<QWidget *>(object))
        return widget;
    if (auto *item = qobject_cast<QQuickItem *>(object))
        return QuickWidgetAccessibility::hostOf(item->window());
    return nullptr;
}

// A widget between `iface` and `top` that is told as a window frame though
// it is no window: Orca takes the nearest frame for the control's window and,
// finding it never active, says nothing of the control.
QAccessibleInterface *windowFrameAbove(QAccessibleInterface *iface, QAccessibleInterface *top)
{
    // The climb stops before top, so the audited root itself is never reported as such a frame.
    for (QAccessibleInterface *above = iface->parent(); above && above != top; above = above->parent()) {
        if (above->role() != QAccessible::Border)
            continue;
        auto *widget = qobject_cast<QWidget *>(above->object());
        if (widget && !widget->isWindow())
            return above;
    }
    return nullptr;
}

// Events are processed so that the loss of focus has taken effect before the next grab.
void takeFocusAway(QWidget *window)
{
    if (QWidget *focused = window->focusWidget())
        focused->clearFocus();
    QCoreApplication::processEvents();
}

} // namespace

// The hooks are installed before the platform's accessibility goes active. A platform plugin may
// have no accessibility object, in which case only the hooks are installed.
void AccessibilityAudit::activate()
{
    QuickWidgetAccessibility::install();
    QuickWidgetTabbing::install();
    FrameAccessibility::install();
    if (QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility *accessibility = integration->accessibility())
            accessibility->setActive(true);
    }
}

// A check box could read "QCheckBox#agree[CheckBox 'Agree']". The "#" part is left out without an
// object name, and an interface with no QObject behind it shows "?" as its class.
QString AccessibilityAudit::describe(QAccessibleInterface *iface)
{
    if (!iface)
        return QStringLiteral("(none)");
    QObject *object = iface->object();
    const QString className
        = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?");
    const QString objectName
        = object && !object->objectName().isEmpty() ? QLatin1Char('#') + object->objectName() : QString();
    return QStringLiteral("%1%2[%3 '%4']")
        .arg(className, objectName, roleName(iface->role()), iface->text(QAccessible::Name));
}

// Steps are put in front while climbing, so the path reads from the outermost object to the
// control. The application object is left out.
QString AccessibilityAudit::pathOf(QAccessibleInterface *iface)
{
    QStringList steps;
    for (int depth = 0; iface && depth < kMaxDepth; ++depth) {
        if (iface->role() == QAccessible::Application)
            break;
        steps.prepend(describe(iface));
        iface = iface->parent();
    }
    return steps.join(QStringLiteral(" > "));
}

// One control can have several faults: a focusable Pane with no name and no action gives "vague
// role Pane", "no name" and "focusable but no action". Role and name are checked for disabled
// controls as well, actions are not.
QStringList AccessibilityAudit::faultsOf(QAccessibleInterface *iface)
{
    QStringList faults;
    const QAccessible::Role role = iface->role();
    if (isVagueRole(role))
        faults << QStringLiteral("vague role %1").arg(roleName(role));
    else if (role == QAccessible::StaticText && hasPressLikeAction(iface))
        faults << QStringLiteral("pressable but role StaticText");
    // A name made only of spaces counts as none.
    if (iface->text(QAccessible::Name).trimmed().isEmpty())
        faults << QStringLiteral("no name");
    if (iface->state().disabled)
        return faults; // a disabled control offers no action
    const QStringList actions
        = iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList();
    const QStringList expected = expectedActions(role);
    if (!expected.isEmpty()) {
        bool found = false;
        // A check box that offers only the press action passes, as either listed action will do.
        for (const QString &action : expected)
            found = found || actions.contains(action);
        if (!found)
            faults << QStringLiteral("no %1 action").arg(expected.first());
    } else if (iface->state().focusable && actions.isEmpty()) {
        faults << QStringLiteral("focusable but no action");
    }
    return faults;
}

// Objects come in tree order, parents first, and the root is left out even if it can take focus.
QList<AccessibilityAudit::Object> AccessibilityAudit::interactiveObjects(QWidget *root)
{
    QuickWidgetAccessibility::install();
    QList<Object> objects;
    QSet<QAccessibleInterface *> seen;
    QAccessibleInterface *top = QAccessible::queryAccessibleInterface(root);
    walk(top, 0, seen, [&](QAccessibleInterface *iface) {
        if (iface != top && isInteractive(iface))
            objects << objectOf(iface);
    });
    return objects;
}

QStringList AccessibilityAudit::problems(QWidget *root)
{
    QuickWidgetAccessibility::install();
    QStringList lines;
    QSet<QAccessibleInterface *> seen;
    QAccessibleInterface *top = QAccessible::queryAccessibleInterface(root);
    // Each fault gets its own line, so one control may fill several; a frame above it adds one
    // more.
    walk(top, 0, seen, [&](QAccessibleInterface *iface) {
        if (iface == top || !isInteractive(iface))
            return;
        for (const QString &fault : faultsOf(iface))
            lines << QStringLiteral("%1: %2").arg(fault, pathOf(iface));
        if (QAccessibleInterface *frame = windowFrameAbove(iface, top))
            lines << QStringLiteral("inside a window frame %1: %2").arg(describe(frame), pathOf(iface));
    });
    return lines;
}

// Returns null when focus is in another window. Inside a QQuickWidget the focused item is wanted,
// but the scene's content item means that no real item has focus, and then the widget itself is
// the answer.
QObject *AccessibilityAudit::focusObject(QWidget *window)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || focused->window() != window->window())
        return nullptr;
    if (auto *quick = qobject_cast<QQuickWidget *>(focused)) {
        QQuickItem *item = quick->quickWindow()->activeFocusItem();
        if (item && item != quick->quickWindow()->contentItem())
            return item;
    }
    return focused;
}

// Starts at the focused widget and goes down to the innermost focused part, such as the current
// row of a list. Null means that no widget has focus or that no valid interface was found.
QAccessibleInterface *AccessibilityAudit::focusedInterface()
{
    QuickWidgetAccessibility::install();
    QWidget *widget = QApplication::focusWidget();
    QAccessibleInterface *iface = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    for (int depth = 0; iface && depth < kMaxDepth; ++depth) {
        QAccessibleInterface *inner = iface->focusChild();
        // Qt 5's item views name no focus child: their current row is the
        // one whose state says focused.
        for (int i = 0; !inner && i < iface->childCount() && i < 1000; ++i) {
            // The state is asked of at most the first 1000 children at each level, which keeps
            // very long lists affordable; a focused row beyond that isn't found and the view
            // itself is returned.
            QAccessibleInterface *child = iface->child(i);
            if (child && child->isValid() && child->state().focused && child->role() != QAccessible::Client)
                inner = child;
        }
        // An interface may name itself as its focus child, so that ends the descent too.
        if (!inner || inner == iface || !inner->isValid())
            break;
        iface = inner;
    }
    return iface && iface->isValid() ? iface : nullptr;
}

QString AccessibilityAudit::focusedControl()
{
    QAccessibleInterface *iface = focusedInterface();
    return iface ? QStringLiteral("%1 '%2'").arg(roleName(iface->role()), iface->text(QAccessible::Name))
                 : QStringLiteral("nothing");
}

// Works in three stages. It tabs through the window and records each stop with a picture, then
// walks the tree for focusable objects that were not among the stops, and at last takes focus away
// and grabs each place again. The pictures with focus must be taken during the first stage, as
// focus has moved on by the end.
AccessibilityAudit::TabWalk AccessibilityAudit::walkTab(QWidget *window, Direction direction, int maxPresses)
{
    QuickWidgetAccessibility::install();
    TabWalk walk;
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // Without an active window the application has no focus widget, so every later look would find
    // nothing.
    if (!QTest::qWaitForWindowActive(window)) {
        walk.unaccessible << QStringLiteral("the window never became active");
        return walk;
    }
    if (!focusObject(window)) {
        // The focus chain is a ring that leads back to the window, so the search ends there if
        // nothing visible and enabled accepts Tab.
        QWidget *first = window->nextInFocusChain();
        while (first && first != window
               && !(first->isVisible() && first->isEnabled() && (first->focusPolicy() & Qt::TabFocus)))
            first = first->nextInFocusChain();
        if (first && first != window)
            first->setFocus(Qt::TabFocusReason);
    }

    QList<QImage> withFocus;
    QObject *start = nullptr;
    QObject *previous = nullptr;
    // Each round looks first and presses afterwards, so the starting control is recorded too. With
    // stops A and B the looks see A, B, A, so maxPresses has to be at least 2 for cameBack to be
    // set.
    for (int press = 0; press <= maxPresses; ++press) {
        QObject *current = focusObject(window);
        if (!current)
            break;
        // Tested before the "stays on" case, so a window with a single stop counts as having come
        // back and not as stuck.
        if (current == start) {
            walk.cameBack = true;
            break;
        }
        if (current == previous) {
            walk.unaccessible << QStringLiteral("Tab stays on %1").arg(walk.visited.last().path);
            break;
        }
        if (!start)
            start = current;
        QAccessibleInterface *iface = accessibleFor(current);
        if (!iface) {
            walk.unaccessible << QStringLiteral("focus on %1 with no accessible interface")
                                     .arg(QString::fromLatin1(current->metaObject()->className()));
        } else {
            // Both lists grow together, so the same index means the same control when the pictures
            // are compared below.
            walk.visited << objectOf(iface);
            withFocus << grabAround(window, iface->rect());
        }
        previous = current;
        // A Quick item can't take a widget key event itself, so the key goes to the QQuickWidget
        // that shows its scene.
        QWidget *target = hostWidget(current);
        if (!target)
            target = window;
        if (direction == Direction::Forward)
            QTest::keyClick(target, Qt::Key_Tab);
        else
            QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
        // What a Tab sets going (a scroll to the control, the ring that
        // follows it) is on screen before the person looks.
        QCoreApplication::processEvents();
    }

    // What focus should have reached: everything that takes focus, except
    // the parts of a composite whose whole (or a sibling part) was reached.
    QSet<QObject *> reached;
    for (const Object &object : qAsConst(walk.visited))
        reached.insert(object.object);
    QSet<QAccessibleInterface *> seen;
    QAccessibleInterface *top = QAccessible::queryAccessibleInterface(window);
    walk.missed.clear();
    ::walk(top, 0, seen, [&](QAccessibleInterface *iface) {
        // Disabled objects are not expected to take focus, so they don't count as missed.
        if (iface == top || !iface->state().focusable || iface->state().disabled
            || reached.contains(iface->object()))
            return;
        QAccessibleInterface *parent = iface->parent();
        // If Tab lands on one of five page tabs, the other four are not missed, because the arrow
        // keys reach them.
        if (isCompositePart(iface->role()) && parent) {
            if (reached.contains(parent->object()))
                return;
            for (int i = 0; i < parent->childCount(); ++i) {
                if (QAccessibleInterface *sibling = parent->child(i);
                    sibling && reached.contains(sibling->object()))
                    return;
            }
        }
        // A focused object at any level above covers what lies inside it. Top is compared before
        // the loop ends, so focus on the window itself covers everything.
        for (QAccessibleInterface *above = parent; above; above = above->parent()) {
            if (reached.contains(above->object()))
                return;
            if (above == top)
                break;
        }
        walk.missed << pathOf(iface);
    });

    takeFocusAway(window);
    // Equal pictures with and without focus mean that nothing on or within 4 pixels of the control
    // showed where focus was.
    for (int i = 0; i < walk.visited.size() && i < withFocus.size(); ++i) {
        if (grabAround(window, walk.visited.at(i).rect) == withFocus.at(i))
            walk.unmarked << walk.visited.at(i).path;
    }
    return walk;
}

// Takes focus away, grabs, gives focus to the control and grabs again; any difference counts as a
// visible mark. Other changes in that area, such as an animation, would count as well, so the
// control should be at rest. False is also the answer when no accessible interface is found.
bool AccessibilityAudit::focusIsVisible(QWidget *window, QObject *control)
{
    QuickWidgetAccessibility::install();
    QAccessibleInterface *iface = accessibleFor(control);
    if (!iface)
        return false;
    takeFocusAway(window);
    const QImage without = grabAround(window, iface->rect());
    if (auto *item = qobject_cast<QQuickItem *>(control)) {
        // The item becomes the active one only when its scene has focus, so the host widget is
        // focused first.
        if (QWidget *host = hostWidget(item))
            host->setFocus(Qt::TabFocusReason);
        item->forceActiveFocus(Qt::TabFocusReason);
    } else if (auto *widget = qobject_cast<QWidget *>(control)) {
        widget->setFocus(Qt::TabFocusReason);
    }
    QCoreApplication::processEvents();
    const QImage with = grabAround(window, iface->rect());
    return with != without;
}

// Stops are numbered from 1 in the order visited. The list of stops is printed for a walk without
// problems too, so a non-empty report doesn't mean failure.
QString AccessibilityAudit::TabWalk::report() const
{
    QStringList lines;
    for (int i = 0; i < visited.size(); ++i)
        lines << QStringLiteral("visited %1: %2").arg(i + 1).arg(visited.at(i).path);
    for (const QString &path : missed)
        lines << QStringLiteral("missed: %1").arg(path);
    for (const QString &path : unmarked)
        lines << QStringLiteral("focus not visible: %1").arg(path);
    for (const QString &line : unaccessible)
        lines << line;
    if (!cameBack)
        lines << QStringLiteral("focus did not come back to where it started");
    return lines.join(QLatin1Char('\n'));
}
