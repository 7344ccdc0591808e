/*
 * Holds a login exactly as given, letter case included, and checks it on request; storing a text
 * never refuses it. The validator's pattern needs at least one forbidden character or pair, which
 * an empty text cannot have, so emptiness has to be asked of isEmpty() separately.
 */
#pragma once

#include "TextValue.h"

class QRegExpValidator;

// A login: Latin letters, digits, "-", "." and "_", without "--" or "__".
class LatinValue : public TextValue
{
    Q_GADGET

public:
    LatinValue() = default;
    LatinValue(const QString &value)
        : TextValue(value)
    {
    }

    LatinValue &operator=(const QString &value)
    {
        m_value = value;
        return *this;
    }

    // Letter case counts, unlike in EmailValue: "Anna" and "anna" differ.
    bool operator==(const LatinValue &other) const { return m_value == other.m_value; }
    bool operator!=(const LatinValue &other) const { return !(*this == other); }
    bool operator==(const QString &other) const { return m_value == other; }
    bool operator!=(const QString &other) const { return !(*this == other); }

    Q_INVOKABLE bool canEmpty() const { return false; }
    Q_INVOKABLE bool isEmpty() const { return m_value.isEmpty(); }
    Q_INVOKABLE bool isValid() const { return isValid(m_value); }
    Q_INVOKABLE bool isEmpty(const QString &text) const { return text.isEmpty(); }
    Q_INVOKABLE bool isValid(const QString &text) const;

    // Accepts any text that holds a forbidden character, "--" or "__".
    static QRegExpValidator *const m_validator;
};

Q_DECLARE_METATYPE(LatinValue)
