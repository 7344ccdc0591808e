/*
 * Gives stacked widgets an accessible interface of their own, made by stackFactory when Qt asks
 * for one. Its child methods read the current page at each call and store nothing, so they stay in
 * step when the page changes.
 */
#include "StackAccessibility.h"

#include <QAccessibleWidget>
#include <QStackedWidget>

namespace {

// A stack as a pane whose one child is the page on show.
class StackInterface : public QAccessibleWidget
{
public:
    explicit StackInterface(QStackedWidget *stack)
        : QAccessibleWidget(stack, QAccessible::Pane)
    {
    }

    QStackedWidget *stack() const { return static_cast<QStackedWidget *>(widget()); }

    int childCount() const override { return stack()->currentWidget() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        QWidget *page = stack()->currentWidget();
        // An empty stack has no current page and gives null, like any index but 0.
        return index == 0 && page ? QAccessible::queryAccessibleInterface(page) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compares the widgets behind the interfaces. Null and pages not on show give -1.
        return child && child->object() && child->object() == stack()->currentWidget() ? 0 : -1;
    }
};

QAccessibleInterface *stackFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QStackedWidget"))
        return new StackInterface(static_cast<QStackedWidget *>(object));
    return nullptr;
}

} // namespace

void StackAccessibility::install()
{
    // The initialiser of a static runs once, which makes repeated calls harmless.
    static const bool installed = [] {
        QAccessible::installFactory(stackFactory);
        return true;
    }();
    Q_UNUSED(installed)
}
