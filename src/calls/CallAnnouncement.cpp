/*
 * Tells assistive tools a call window's state through its name, and urgent text through Announcer
 * too.
 */
#include "CallAnnouncement.h"

#include "Announcer.h"

#include <QAccessible>
#include <QWidget>

namespace Calls {

void CallAnnouncement::announce(QWidget *window, const QString &text, Urgency urgency)
{
    if (!window)
        return;
    // Set before the event, whose listeners may read the name.
    window->setAccessibleName(text);
    QAccessibleEvent named(window, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    if (urgency == Urgency::Alert)
        Announcer::announce(window, text);
}

} // namespace Calls
