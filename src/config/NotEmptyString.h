#pragma once

#include "TextValue.h"

// A name with a minimum length; with a minimum of 0 any text is valid.
class NotEmptyString : public TextValue
{
    Q_GADGET

public:
    NotEmptyString() = default;
    NotEmptyString(const QString &value, int minLength = 0);

    // Keeps the minimum length.
    NotEmptyString &operator=(const QString &value);

    // Only the texts count, never the minimum lengths.
    bool operator==(const NotEmptyString &other) const { return m_value == other.m_value; }
    bool operator!=(const NotEmptyString &other) const { return !(*this == other); }
    bool operator==(const QString &other) const { return m_value == other; }
    bool operator!=(const QString &other) const { return !(*this == other); }

    int minLength() const { return m_minLength; }

    Q_INVOKABLE bool canEmpty() const { return false; }
    Q_INVOKABLE bool isEmpty() const { return isEmpty(m_value); }
    Q_INVOKABLE bool isValid() const { return isValid(m_value); }
    Q_INVOKABLE bool isEmpty(const QString &text) const { return text.isEmpty(); }
    // Measured against this object's minimum length.
    Q_INVOKABLE bool isValid(const QString &text) const;

private:
    int m_minLength = 0;
};

Q_DECLARE_METATYPE(NotEmptyString)
