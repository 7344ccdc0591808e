/*
 * Holds an address that is lower-cased whenever a text or another EmailValue is put in, so two
 * values compare as plain strings. isValid() without an argument passes the held text to the
 * overload that uses the shared validator.
 */
#pragma once

#include "TextValue.h"

class QRegExpValidator;

// An e-mail address, held in lower case. The empty text may be saved.
class EmailValue : public TextValue
{
    Q_GADGET

public:
    EmailValue() = default;
    EmailValue(const QString &value)
        : TextValue(value.toLower())
    {
    }
    EmailValue(const EmailValue &other)
        : TextValue(other.m_value.toLower())
    {
    }

    EmailValue &operator=(const QString &value)
    {
        m_value = value.toLower();
        return *this;
    }
    EmailValue &operator=(const EmailValue &other)
    {
        m_value = other.m_value.toLower();
        return *this;
    }

    bool operator==(const EmailValue &other) const { return m_value == other.m_value; }
    bool operator!=(const EmailValue &other) const { return !(*this == other); }
    // The argument in any case.
    bool operator==(const QString &other) const { return m_value == other.toLower(); }
    bool operator!=(const QString &other) const { return !(*this == other); }

    // Separate from validity: isValid() does not ask it, so a caller that accepts an empty address
    // has to check isEmpty() itself.
    Q_INVOKABLE bool canEmpty() const { return true; }
    Q_INVOKABLE bool isEmpty() const { return m_value.isEmpty(); }
    Q_INVOKABLE bool isValid() const { return isValid(m_value); }
    Q_INVOKABLE bool isEmpty(const QString &text) const { return text.isEmpty(); }
    // Tests the text as given, without lower-casing it.
    Q_INVOKABLE bool isValid(const QString &text) const;

    // Created while EmailValue.cpp initialises its statics, so no static initialiser in another
    // file may rely on isValid().
    static QRegExpValidator *const m_validator;
};

Q_DECLARE_METATYPE(EmailValue)
