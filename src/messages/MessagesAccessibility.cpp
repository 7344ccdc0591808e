/*
 * Makes Qt answer assistive tools with the history's own interfaces. install registers one factory
 * for the whole process, and Qt then calls it with an object's class names whenever an interface
 * is needed.
 */
#include "MessagesAccessibility.h"

#include "ChatView.h"
#include "HistoryAccessible.h"
#include "HistoryCursor.h"
#include "HistoryViewAccessible.h"

#include <QAccessible>

namespace {

QAccessibleInterface *historyFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // The exact class name is what makes the static_cast valid; any other name gets null, so Qt
    // goes on looking.
    if (className == QLatin1String("HistoryCursor"))
        return new HistoryAccessible(static_cast<HistoryCursor *>(object));
    if (className == QLatin1String("ChatView"))
        return new HistoryViewAccessible(static_cast<ChatView *>(object));
    return nullptr;
}

} // namespace

namespace MessagesAccessibility {

void install(ChatView *view)
{
    static const bool installed = [] {
        QAccessible::installFactory(historyFactory);
        return true;
    }();
    Q_UNUSED(installed)
    QAccessibleInterface *known = QAccessible::queryAccessibleInterface(view);
    // Qt caches interfaces, so one made before the factory was installed would stay in use;
    // deleting it sends the next query to the factory.
    if (known && !dynamic_cast<HistoryViewAccessible *>(known))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

} // namespace MessagesAccessibility
