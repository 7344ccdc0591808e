#include "PasswordValue.h"
#include "ZK_Crypt.h"
#include "acceptsWhole.h"

#include <QRegExpValidator>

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

#include "moc_PasswordValue.cpp"
