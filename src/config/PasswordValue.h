#pragma once

#include "TextValue.h"

class QRegExpValidator;

// A password in plain text. Its JSON form is the hexadecimal Hash2 of the
// text; the plain text never goes into JSON.
class PasswordValue : public TextValue
{
    Q_GADGET

public:
    static constexpr int kMinLength = 8;

    PasswordValue() = default;
    PasswordValue(const QString &value, bool canEmpty)
        : TextValue(value)
        , m_canEmpty(canEmpty)
    {
    }

    // Keeps the flag.
    PasswordValue &operator=(const QString &value)
    {
        m_value = value;
        return *this;
    }

    bool operator==(const PasswordValue &other) const
    {
        return m_value == other.m_value && m_canEmpty == other.m_canEmpty;
    }
    bool operator!=(const PasswordValue &other) const { return !(*this == other); }
    bool operator==(const QString &other) const { return m_value == other; }
    bool operator!=(const QString &other) const { return !(*this == other); }

    operator QJsonValue() const;

    Q_INVOKABLE bool canEmpty() const { return m_canEmpty; }
    Q_INVOKABLE bool isEmpty() const { return m_value.isEmpty(); }
    Q_INVOKABLE bool isValid() const { return isValid(m_value); }
    Q_INVOKABLE bool isLongEnough(const QString &text) const { return text.length() >= kMinLength; }
    // Latin letters, digits and - + = _ ` ~ ! @ # $ % ^ & only.
    Q_INVOKABLE bool isOfGoodSymbols(const QString &text) const;
    Q_INVOKABLE bool isEmpty(const QString &text) const { return text.isEmpty(); }
    Q_INVOKABLE bool isValid(const QString &text) const
    {
        return isOfGoodSymbols(text) && isLongEnough(text);
    }

    // The minimum of guesses in force (the organisation's policy).
    static double minimumGuessesLog10();
    // How long one graphics card needs for text, in words; empty for no text.
    Q_INVOKABLE QString estimateText(const QString &text, const QStringList &userWords = QStringList()) const;
    // Why text may not be chosen as a password (one short line); empty when it may.
    Q_INVOKABLE QString weaknessText(const QString &text, const QStringList &userWords = QStringList()) const;

    bool isLongEnough() const { return isLongEnough(m_value); }
    bool isOfGoodSymbols() const { return isOfGoodSymbols(m_value); }

    static QRegExpValidator *const m_validator;

private:
    bool m_canEmpty = true;
};

Q_DECLARE_METATYPE(PasswordValue)
