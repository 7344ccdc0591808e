/*
 * Keeps a text beside a minimum length, which isValid() compares with the number of UTF-16 units,
 * not of visible characters.
 */
#include "NotEmptyString.h"

NotEmptyString::NotEmptyString(const QString &value, int minLength)
    : TextValue(value)
    , m_minLength(minLength)
{
}

NotEmptyString &NotEmptyString::operator=(const QString &value)
{
    m_value = value;
    return *this;
}

bool NotEmptyString::isValid(const QString &text) const
{
    return m_minLength == 0 || text.length() >= m_minLength;
}

#include "moc_NotEmptyString.cpp"
