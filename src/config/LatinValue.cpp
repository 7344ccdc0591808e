/*
 * Judges a login by negation: the pattern describes texts with something forbidden, and isValid()
 * returns the opposite of the match.
 */
#include "LatinValue.h"
#include "acceptsWhole.h"

#include <QRegExpValidator>

QRegExpValidator *const LatinValue::m_validator = new QRegExpValidator(
    QRegExp(QStringLiteral(".*([^-._A-Za-z0-9]|--|__).*"), Qt::CaseSensitive, QRegExp::RegExp));

bool LatinValue::isValid(const QString &text) const
{
    return !acceptsWhole(*m_validator, text);
}

#include "moc_LatinValue.cpp"
