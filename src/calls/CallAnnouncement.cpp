#include "CallAnnouncement.h"

#include <QAccessible>
#include <QWidget>

namespace Calls {

void CallAnnouncement::announce(QWidget *window, const QString &text, Urgency urgency)
{
    if (!window)
        return;
    window->setAccessibleName(text);
    QAccessibleEvent named(window, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    if (urgency == Urgency::Alert) {
        QAccessibleEvent alert(window, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

} // namespace Calls
