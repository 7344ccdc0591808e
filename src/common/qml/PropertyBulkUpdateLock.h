#pragma once

#include <QPointer>

#include <map>

class CompositeProperty;

// While a lock lives, program changes of CompositeProperty titles, values and flags
// are collected; the outermost lock emits their change signals when it ends.
class PropertyBulkUpdateLock
{
public:
    enum Field { Title = 1, Value = 2, Enabled = 4, Visible = 8, ReadOnly = 16 };

    PropertyBulkUpdateLock();
    ~PropertyBulkUpdateLock();

    PropertyBulkUpdateLock(const PropertyBulkUpdateLock &) = delete;
    PropertyBulkUpdateLock &operator=(const PropertyBulkUpdateLock &) = delete;

    static bool isActive() { return m_active; }
    static void markPending(CompositeProperty *property, Field field);

private:
    struct Pending
    {
        QPointer<CompositeProperty> property;
        int fields = 0;
    };

    const bool m_wasActive;

    static bool m_active;
    static std::map<const CompositeProperty *, Pending> s_pending;
};
