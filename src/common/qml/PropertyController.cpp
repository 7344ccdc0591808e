/*
 * Looks up six members of the target by name once QML has finished setting the element up, and
 * hooks their notify signals to the matching signals here. No values are cached: a getter reads
 * the target at the time of the call, and a member the target lacks gives a default.
 */
#include "PropertyController.h"

#include <QMetaMethod>

namespace {

// unbound is the answer for a missing member; a value that can't become a bool counts as false.
bool toBool(const QQmlProperty &property, bool unbound)
{
    if (!property.isValid())
        return unbound;
    const QVariant value = property.read();
    return value.canConvert<bool>() ? value.toBool() : false;
}

} // namespace

PropertyController::PropertyController(QObject *parent)
    : QObject(parent)
{
}

void PropertyController::componentComplete()
{
    if (!m_target)
        return;
    m_title = attachProperty("title", QMetaMethod::fromSignal(&PropertyController::titleChanged));
    m_text = attachProperty("text", QMetaMethod::fromSignal(&PropertyController::textChanged));
    m_value = attachProperty("value", QMetaMethod::fromSignal(&PropertyController::valueChanged));
    m_readOnly = attachProperty("readOnly", QMetaMethod::fromSignal(&PropertyController::readOnlyChanged));
    m_enabled = attachProperty("enabled", QMetaMethod::fromSignal(&PropertyController::enabledChanged));
    m_visible = attachProperty("visible", QMetaMethod::fromSignal(&PropertyController::visibleChanged));
    connectErrorSignal();
    // Bindings evaluated before this point saw only the defaults, so all six are told to read
    // again.
    Q_EMIT titleChanged();
    Q_EMIT textChanged();
    Q_EMIT valueChanged();
    Q_EMIT readOnlyChanged();
    Q_EMIT enabledChanged();
    Q_EMIT visibleChanged();
}

QQmlProperty PropertyController::attachProperty(const char *name, const QMetaMethod &signal)
{
    QQmlProperty property(m_target, QString::fromLatin1(name));
    // Without a notify signal the member can still be read, but its changes are not announced.
    if (property.isValid() && property.hasNotifySignal())
        property.connectNotifySignal(this, signal.methodIndex());
    return property;
}

bool PropertyController::connectErrorSignal()
{
    const QMetaObject *meta = m_target->metaObject();
    const int index = meta->indexOfSignal("error(QString)");
    // The error signal is optional: without one of this signature nothing is relayed.
    if (index < 0)
        return false;
    return connect(m_target, meta->method(index), this, QMetaMethod::fromSignal(&PropertyController::error));
}

QString PropertyController::title() const
{
    return m_title.isValid() ? m_title.read().toString() : QString();
}

QString PropertyController::text() const
{
    return m_text.isValid() ? m_text.read().toString() : QString();
}

QVariant PropertyController::value() const
{
    if (!m_value.isValid())
        return QVariant();
    const QVariant value = m_value.read();
    // A QVariant wrapped in another is unpacked one level, so QML gets the inner value.
    if (value.userType() == QMetaType::QVariant)
        return value.value<QVariant>();
    return value;
}

void PropertyController::setValue(const QVariant &value)
{
    if (m_value.isValid() && m_value.write(value))
        return;
    // Reached for a missing member as well as a refused write; valueChanged makes bindings read
    // the unchanged value again.
    Q_EMIT error(QObject::tr("Value can't be set"));
    Q_EMIT valueChanged();
}

bool PropertyController::readOnly() const
{
    return toBool(m_readOnly, false);
}

bool PropertyController::enabled() const
{
    return toBool(m_enabled, true);
}

bool PropertyController::visible() const
{
    return toBool(m_visible, true);
}

#include "moc_PropertyController.cpp"
