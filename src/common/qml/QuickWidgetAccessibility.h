#pragma once

class QQuickWidget;
class QQuickWindow;

// Puts the QML items of every QQuickWidget into its window's accessibility
// tree (Qt 5.15 leaves them under a separate, invisible "Offscreen" window).
//
// Once installed, the interface of a QQuickWidget has one child: the scene of
// its QQuickWindow (role Client, which screen readers pass over), whose
// children are the QML items that have an `Accessible` role, as Qt Quick's own
// interfaces. Their parents lead back through the scene to the widget and its
// window, their rectangles are on the screen, and the scene windows no longer
// show as top-level windows of the application. When the widget takes focus,
// the focus event names the item with active focus inside it, so a screen
// reader follows focus into the page; the items' own focus and state events
// pass as they are.
//
// It works for any QQuickWidget, whatever engine or context it has: it looks
// at the widget only when an assistive tool or a test asks. A page makes its
// items visible with `Accessible.role`/`Accessible.name` (and
// `Accessible.onPressAction` for what a click does).
class QuickWidgetAccessibility
{
public:
    // Installs the interface factory and the event hook; a second call does
    // nothing. Called once by the process set-up, before the QApplication.
    static void install();
    // The QQuickWidget that renders `window`; null when it is a window of its
    // own (or null).
    static QQuickWidget *hostOf(QQuickWindow *window);
};
