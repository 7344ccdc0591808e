#pragma once

// Lets Tab and Shift+Tab leave a QML page hosted in a QQuickWidget. Qt 5.15
// hands Tab to the page first, and the page keeps it: focus goes round the
// page's own controls (those with `activeFocusOnTab`) and never reaches the
// widgets around it. Once installed, Tab on the page's last control (Shift+Tab
// on its first, or either on a page with one control) moves focus on to the
// next (previous) widget of the window instead; a page alone in its window
// still goes round. Works for every QQuickWidget, whatever its engine.
class QuickWidgetTabbing
{
public:
    // Installs the application's key filter; a second call does nothing.
    // Needs the QApplication.
    static void install();
};
