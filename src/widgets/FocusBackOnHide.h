#pragma once

class QWidget;

// A control that hides itself once used (a Save button that goes when the
// settings are saved) gives the keyboard back to the control it came from.
//
// Qt passes the keyboard of a control being hidden to the next one in the
// Tab chain: saving the Security page with the keyboard left it in the
// "Current password" field below, and a screen reader said that field as if
// the user had moved there. The control that had the keyboard before it
// (where the user was, Tab or Shift+Tab away) gets it back, when it is
// still shown and enabled in the same window; else Qt's choice stands.
class FocusBackOnHide
{
public:
    FocusBackOnHide() = delete;

    // Watches the control; it keeps what it came from while it has focus.
    static void watch(QWidget *control);
};
