/*
 * Binds to the target's property on completion and then passes changes both ways.
 */
#include "PropertyAdapter.h"

PropertyAdapter::PropertyAdapter(QObject *parent)
    : QObject(parent)
{
}

void PropertyAdapter::componentComplete()
{
    if (m_target && !m_propertyName.isEmpty()) {
        m_property = QQmlProperty(m_target, m_propertyName);
        if (m_property.isValid()) {
            m_readOnly = !m_property.isWritable();
            if (m_property.hasNotifySignal())
                m_property.connectNotifySignal(this, staticMetaObject.indexOfSlot("onChanged()"));
            // Loads the starting value, since the notify signal reports only later changes.
            onChanged();
        }
    }
}

void PropertyAdapter::setValue(const QVariant &value)
{
    if (m_property.isValid()) {
        // On success the target's notify signal brings the new value back.
        if (!m_property.write(value)) {
            Q_EMIT error(QObject::tr("Value can't be set"));
            // Nothing was cached, but the signal makes a bound control read the old value again.
            Q_EMIT valueChanged();
        }
        return;
    }
    // With no bound property the adapter simply holds the value itself.
    update(value);
}

void PropertyAdapter::onChanged()
{
    update(m_property.read());
}

void PropertyAdapter::update(const QVariant &value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

#include "moc_PropertyAdapter.cpp"
