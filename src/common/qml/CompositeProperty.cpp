/*
 * Takes a value from the user or the program, brings text and value into step and tells QML and
 * the owner. setValue() checks, parses, validates and adjusts an edit before commonUpdate();
 * updateValue() goes there directly, so program values are not validated. While
 * PropertyBulkUpdateLock is active, flag, title and program value changes are marked pending
 * instead of being signalled here.
 */
#include "CompositeProperty.h"

#include "PropertyBulkUpdateLock.h"

CompositeProperty::CompositeProperty(int type, ChangeHandler changeHandler, Validator validator,
                                     Adjuster adjuster, Formatter formatter, Parser parser)
    : m_type(type)
    , m_changeHandler(std::move(changeHandler))
    , m_validator(std::move(validator))
    , m_adjuster(std::move(adjuster))
    , m_formatter(std::move(formatter))
    , m_parser(std::move(parser))
{
}

template<class T> bool CompositeProperty::changeField(T &field, const T &value, int pendingField)
{
    const bool bulk = PropertyBulkUpdateLock::isActive();
    // Marked even when the new value equals the old one, since the comparison comes later.
    if (bulk)
        PropertyBulkUpdateLock::markPending(this, PropertyBulkUpdateLock::Field(pendingField));
    if (field == value)
        return false;
    field = value;
    return !bulk;
}

void CompositeProperty::setTitle(const QString &title)
{
    if (changeField(m_title, title, PropertyBulkUpdateLock::Title))
        Q_EMIT titleChanged();
}

void CompositeProperty::setEnabled(bool enabled)
{
    if (changeField(m_enabled, enabled, PropertyBulkUpdateLock::Enabled))
        Q_EMIT enabledChanged();
}

void CompositeProperty::setVisible(bool visible)
{
    if (changeField(m_visible, visible, PropertyBulkUpdateLock::Visible))
        Q_EMIT visibleChanged();
}

void CompositeProperty::setReadOnly(bool readOnly)
{
    if (changeField(m_readOnly, readOnly, PropertyBulkUpdateLock::ReadOnly))
        Q_EMIT readOnlyChanged();
}

void CompositeProperty::setTextAndNotify(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

void CompositeProperty::setValue(QVariant value)
{
    const QString entered = value.toString();
    // Whitespace counts as empty, and text and value both stay as they were.
    if (m_checkOnEmpty && entered.trimmed().isEmpty()) {
        Q_EMIT error(m_emptyMessage);
        return;
    }
    // Shown before validation, so a rejected entry stays visible in the text while m_value keeps
    // the last accepted value.
    setTextAndNotify(entered);
    if (m_convertFromText)
        value = m_parser(m_text);
    if (value != m_value) {
        QString message;
        if (!m_validator(value, message)) {
            Q_EMIT error(message);
            return;
        }
        // May bring the value back to the current one: with 100 stored and an adjuster that caps
        // at 100, entering 150 shows "150", then "100" again, and the change handler is not
        // called.
        m_adjuster(value);
    }
    commonUpdate(value, true);
}

void CompositeProperty::updateValue(const QVariant &value)
{
    commonUpdate(value, false);
}

void CompositeProperty::commonUpdate(const QVariant &value, bool byUser)
{
    setTextAndNotify(m_formatter(value));
    if (value == m_value) {
        // An edit that changes nothing ends here, whereas a program update with an equal value
        // still reaches the change handler.
        if (byUser)
            return;
    } else {
        m_value = value;
        // Only program updates are held back; a user's edit is signalled at once even under the
        // lock.
        if (!byUser && PropertyBulkUpdateLock::isActive())
            PropertyBulkUpdateLock::markPending(this, PropertyBulkUpdateLock::Value);
        else
            Q_EMIT valueChanged();
    }
    m_changeHandler(m_value, byUser);
}

void CompositeProperty::updateValueText()
{
    const QString text = m_formatter(m_value);
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    // Sent although m_value is unchanged, so QML bindings on the value are evaluated again along
    // with the text; the change handler is not called.
    Q_EMIT valueChanged();
}

void CompositeProperty::checkOnEmpty(bool check, const QString &message)
{
    m_checkOnEmpty = check;
    m_emptyMessage = message;
}

void CompositeProperty::convertFromText(bool convert)
{
    m_convertFromText = convert;
}

IPropertyService *PropertyService(CompositeProperty *property)
{
    return property;
}

#include "moc_CompositeProperty.cpp"
