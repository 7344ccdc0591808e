#pragma once

#include <QObject>

class QQuickWidget;

// Where focus lands when it comes into a QML page hosted in a QQuickWidget:
// Tab on the page's first control, Shift+Tab on its last, and any other
// reason but a click (the window activated, focus set from code) on the first
// control when the page has none with focus yet. Qt 5.15 leaves focus on the
// widget itself then, where no key reaches a control and nothing is named.
// Leaving the page with Tab is QuickWidgetTabbing's part.
//
//   QuickWidgetTabEntry::attach(this); // in the QQuickWidget's constructor
class QuickWidgetTabEntry : public QObject
{
    Q_OBJECT

public:
    // Watches `widget` (a second call does nothing); owned by the widget.
    static void attach(QQuickWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit QuickWidgetTabEntry(QQuickWidget *widget);

    bool hasFocusedItem() const;

    QQuickWidget *m_widget;
};
