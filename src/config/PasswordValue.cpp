/*
 * Gives a plain-text password its hashed JSON form and checks a text for allowed symbols and,
 * through PasswordStrength, against the minimum of the policy in force.
 */
#include "PasswordValue.h"
#include "PasswordStrength.h"
#include "Settings.h"
#include "ZK_Crypt.h"
#include "acceptsWhole.h"

#include <QRegExpValidator>

// The star also accepts the empty text; length is isLongEnough's matter. One validator serves all
// values.
QRegExpValidator *const PasswordValue::m_validator = new QRegExpValidator(
    QRegExp(QStringLiteral("([a-zA-Z0-9-+=_`~!@#$%^&]*)"), Qt::CaseSensitive, QRegExp::RegExp));

PasswordValue::operator QJsonValue() const
{
    return QJsonValue(ZK_Crypt::hashToText(ZK_Crypt::Hash2(m_value.toLocal8Bit())));
}

bool PasswordValue::isOfGoodSymbols(const QString &text) const
{
    return acceptsWhole(*m_validator, text);
}

double PasswordValue::minimumGuessesLog10()
{
    return PasswordStrength::minimumGuessesLog10(QuorvelSettings::Settings::getInstance()->policy());
}

QString PasswordValue::estimateText(const QString &text, const QStringList &userWords) const
{
    // Without this an empty field would be shown as guessed in a fraction of a second.
    if (text.isEmpty())
        return QString();
    return PasswordStrength::estimateText(PasswordStrength::guessesLog10(text, userWords));
}

QString PasswordValue::weaknessText(const QString &text, const QStringList &userWords) const
{
    // An empty text counts as 0 guesses and so is refused.
    return PasswordStrength::shortRefusalText(PasswordStrength::guessesLog10(text, userWords),
                                              minimumGuessesLog10());
}

#include "moc_PasswordValue.cpp"
