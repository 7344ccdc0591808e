/*
 * Wraps an int as an identifier that converts to and from int and into JSON. Construction and
 * assignment store any number unchecked; only isValid() judges it, so a default-made id holds 0
 * and is invalid.
 */
#pragma once

#include <QJsonValue>
#include <QMetaType>

// A numeric identifier; valid when positive, never empty.
class IdValue
{
    Q_GADGET
    Q_PROPERTY(int value MEMBER m_value)

public:
    IdValue() = default;
    IdValue(int value)
        : m_value(value)
    {
    }

    IdValue &operator=(int value)
    {
        m_value = value;
        return *this;
    }

    int value() const { return m_value; }
    operator int() const { return m_value; }
    operator QJsonValue() const { return QJsonValue(m_value); }

    bool operator==(const IdValue &other) const { return m_value == other.m_value; }
    bool operator!=(const IdValue &other) const { return !(*this == other); }
    bool operator==(int other) const { return m_value == other; }
    bool operator!=(int other) const { return !(*this == other); }

    Q_INVOKABLE bool canEmpty() const { return true; }
    // An id that was not set, 0, shows up as invalid and not as empty.
    Q_INVOKABLE bool isEmpty() const { return false; }
    Q_INVOKABLE bool isValid() const { return m_value > 0; }

private:
    int m_value = 0;
};
