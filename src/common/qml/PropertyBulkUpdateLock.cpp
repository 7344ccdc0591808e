/*
 * Collects change marks per property and sends them as signals when the outermost lock ends. The
 * static flag and map are shared by all locks, so a nested lock sees the flag already set and
 * leaves both alone.
 */
#include "PropertyBulkUpdateLock.h"

#include "CompositeProperty.h"

bool PropertyBulkUpdateLock::m_active = false;
std::map<const CompositeProperty *, PropertyBulkUpdateLock::Pending> PropertyBulkUpdateLock::s_pending;

PropertyBulkUpdateLock::PropertyBulkUpdateLock()
    : m_wasActive(m_active)
{
    if (m_wasActive)
        return;
    s_pending.clear();
    m_active = true;
}

PropertyBulkUpdateLock::~PropertyBulkUpdateLock()
{
    if (m_wasActive)
        return;
    // Cleared before the signals go out, so isActive() is already false for their handlers.
    m_active = false;
    // A change signal may start a new lock, which clears the map: walk a copy.
    const auto pending = s_pending;
    for (const auto &entry : pending) {
        const Pending &item = entry.second;
        const std::pair<Field, void (CompositeProperty::*)()> notifiers[]
            = {{Title, &CompositeProperty::titleChanged},
               {Value, &CompositeProperty::valueChanged},
               {Enabled, &CompositeProperty::enabledChanged},
               {Visible, &CompositeProperty::visibleChanged},
               {ReadOnly, &CompositeProperty::readOnlyChanged}};
        for (const auto &notifier : notifiers) {
            // A property destroyed meanwhile has nothing left to tell.
            if (item.property && (item.fields & notifier.first))
                (item.property->*notifier.second)();
        }
    }
}

void PropertyBulkUpdateLock::markPending(CompositeProperty *property, Field field)
{
    Pending &item = s_pending[property];
    // An address may be reused after a property dies; setting this again replaces the QPointer
    // that went null.
    item.property = property;
    // Title then Value gives 1 | 2 = 3; marking Title again changes nothing, so its signal goes
    // out once.
    item.fields |= field;
}
