/*
 * Offers free text to C++ and to callers through Qt's meta-object system such as QML: the base
 * class stores it, and the checks here have one form for the stored text and one for a candidate
 * text that is not stored.
 */
#pragma once

#include "TextValue.h"

// Free text: anything, the empty text included, may be saved.
class StringValue : public TextValue
{
    Q_GADGET

public:
    StringValue() = default;
    // Not explicit, so a QString converts to this type wherever one is expected.
    StringValue(const QString &value)
        : TextValue(value)
    {
    }

    StringValue &operator=(const QString &value)
    {
        m_value = value;
        return *this;
    }

    bool operator==(const StringValue &other) const { return m_value == other.m_value; }
    bool operator!=(const StringValue &other) const { return !(*this == other); }
    bool operator==(const QString &other) const { return m_value == other; }
    bool operator!=(const QString &other) const { return !(*this == other); }

    Q_INVOKABLE bool canEmpty() const { return true; }
    Q_INVOKABLE bool isEmpty() const { return m_value.isEmpty(); }
    Q_INVOKABLE bool isValid() const { return true; }
    Q_INVOKABLE bool isEmpty(const QString &text) const { return text.isEmpty(); }
    Q_INVOKABLE bool isValid(const QString &) const { return true; }
};

Q_DECLARE_METATYPE(StringValue)
