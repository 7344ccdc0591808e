#pragma once

#include <QObject>

class QQuickWidget;

// Tab and Shift+Tab through a QML page hosted in a QQuickWidget as through
// any other part of its window: Tab coming in lands on the page's first item
// (Shift+Tab on its last), moves through the items with activeFocusOnTab, and
// past the last one (before the first) goes on to the window's next (previous)
// widget instead of turning round inside the page. A page with no such item
// is passed over. Inside an open popup Tab stays in the popup, as a modal
// dialog's focus does.
//
//   QuickWidgetTabChain::attach(this); // in the QQuickWidget's constructor
class QuickWidgetTabChain : public QObject
{
    Q_OBJECT

public:
    // Watches `widget` (a second call does nothing); owned by the widget.
    static void attach(QQuickWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit QuickWidgetTabChain(QQuickWidget *widget);

    bool leavesPage(bool forward) const;
    bool hasFocusedItem() const;
    bool moveOut(bool forward);

    QQuickWidget *m_widget;
};
