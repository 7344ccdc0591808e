#pragma once

#include "AccessibilityAudit.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSet>
#include <QtTest>

// What the walks of the sections' pages share: finding a control on the
// accessibility tree by its role and name, as a screen reader does, and
// pressing it through its action.
namespace SectionAccess {

inline QString roleName(QAccessible::Role role)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char *key = roles.valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(role, 16);
}

// Every interface under `iface` (shown or not when `all`), in tree order.
inline void collect(QAccessibleInterface *iface, QList<QAccessibleInterface *> &found,
                    QSet<QAccessibleInterface *> &seen, bool all, int depth = 0)
{
    if (!iface || !iface->isValid() || seen.contains(iface) || depth > 80)
        return;
    seen.insert(iface);
    if (!all && iface->state().invisible)
        return;
    found << iface;
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), found, seen, all, depth + 1);
}

inline QList<QAccessibleInterface *> shownInterfaces(QWidget *root)
{
    QList<QAccessibleInterface *> found;
    QSet<QAccessibleInterface *> seen;
    collect(QAccessible::queryAccessibleInterface(root), found, seen, false);
    return found;
}

// The shown control of `role` named `name` under `root`; null when none is.
inline QAccessibleInterface *find(QWidget *root, QAccessible::Role role, const QString &name)
{
    for (QAccessibleInterface *iface : shownInterfaces(root)) {
        if (iface->role() == role && iface->text(QAccessible::Name) == name)
            return iface;
    }
    return nullptr;
}

// "Role 'name'" of every shown control, for failure messages.
inline QString listing(QWidget *root)
{
    QStringList lines;
    for (QAccessibleInterface *iface : shownInterfaces(root))
        lines << AccessibilityAudit::describe(iface);
    return lines.join(QLatin1Char('\n'));
}

inline QStringList actionsOf(QAccessibleInterface *iface)
{
    return iface && iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList();
}

// Does what a screen reader's "press" (or "toggle") does.
inline void act(QAccessibleInterface *iface, const QString &action)
{
    QVERIFY2(actionsOf(iface).contains(action), qPrintable(AccessibilityAudit::pathOf(iface)));
    iface->actionInterface()->doAction(action);
}

// Starts the keyboard's work in `window` as a person does: focus nowhere,
// then Tab. The first control then has focus with its mark showing.
inline void tabInto(QWidget *window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    QTest::keyClick(window, Qt::Key_Tab);
    // A window that is one QML page: Tab went to the page, not to a widget.
    if (!QApplication::focusWidget())
        window->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
}

// What Tab missed, less the lists and trees that focus did enter: a Qt Quick
// list hands its focus to its current row, which a screen reader follows.
inline QStringList missedControls(const AccessibilityAudit::TabWalk &walk)
{
    QStringList missed;
    for (const QString &path : walk.missed) {
        bool entered = false;
        for (const AccessibilityAudit::Object &object : walk.visited)
            entered = entered || object.path.startsWith(path + QStringLiteral(" > "));
        if (!entered)
            missed << path;
    }
    return missed;
}

// The names of what focus visited.
inline QStringList visitedNames(const AccessibilityAudit::TabWalk &walk)
{
    QStringList names;
    for (const AccessibilityAudit::Object &object : walk.visited)
        names << object.name;
    return names;
}

// The names of the labels that label what focus visited (how a combo box,
// whose name is its choice, is known).
inline QStringList visitedLabels(const AccessibilityAudit::TabWalk &walk)
{
    QStringList names;
    for (const AccessibilityAudit::Object &object : walk.visited) {
        QAccessibleInterface *iface
            = object.object ? QAccessible::queryAccessibleInterface(object.object) : nullptr;
        if (!iface)
            continue;
        const auto relations = iface->relations(QAccessible::Label);
        for (const auto &relation : relations)
            names << relation.first->text(QAccessible::Name).remove(QLatin1Char(':')).trimmed();
    }
    return names;
}

// What the audit finds wrong: a control without a role, a name or its action.
inline QStringList problemsOf(QWidget *root)
{
    return AccessibilityAudit::problems(root);
}

// With QUORVEL_GRAB_DIR set, keeps what `window` shows as NAME.png there, to
// be looked at (the focus mark, and nothing else changed).
inline void keepPicture(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUORVEL_GRAB_DIR");
    if (!folder.isEmpty())
        window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace SectionAccess

// The control must be there, shown, with its role and name.
#define SECTION_FIND(variable, root, role, name)                                                             \
    QAccessibleInterface *variable = SectionAccess::find((root), (role), (name));                            \
    QVERIFY2(                                                                                                \
        variable,                                                                                            \
        qPrintable(QStringLiteral("no %1 '%2' among:\n%3")                                                   \
                       .arg(SectionAccess::roleName(role), QString(name), SectionAccess::listing(root))))

// Tab went round: every focusable control reached, each with its focus seen,
// and focus back where it started. QTest cuts long messages: the whole walk
// goes to the log.
#define SECTION_WALK_OK(walk)                                                                                \
    do {                                                                                                     \
        const bool roundTrip = SectionAccess::missedControls(walk).isEmpty()                                 \
            && (walk).unaccessible.isEmpty() && (walk).cameBack && (walk).unmarked.isEmpty();                \
        if (!roundTrip)                                                                                      \
            qWarning().noquote() << (walk).report();                                                         \
        QVERIFY2(roundTrip, "Tab did not go round; the walk is in the log above");                           \
    } while (false)

// Nothing focusable or actionable lacks a role, a name or its action.
#define SECTION_NO_PROBLEMS(root)                                                                            \
    do {                                                                                                     \
        const QStringList problems = SectionAccess::problemsOf(root);                                        \
        if (!problems.isEmpty())                                                                             \
            qWarning().noquote() << problems.join(QLatin1Char('\n'));                                        \
        QVERIFY2(problems.isEmpty(), "controls without a role, name or action; listed in the log above");    \
    } while (false)
