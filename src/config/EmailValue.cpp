#include "EmailValue.h"
#include "acceptsWhole.h"

#include <QRegExpValidator>

namespace {

// Before the at-sign: nothing, or runs of [_a-zA-Z0-9-] joined by single
// dots (no leading, trailing or doubled dot). After it: labels of at least
// two [a-zA-Z0-9-], the first optionally after a dot, joined by single dots,
// and a final dot with two to six Latin letters. Every repetition is
// separated by a dot, so a failing match backtracks in linear time even on
// hostile input.
const QString kEmailPattern = QStringLiteral("([_a-zA-Z0-9-]+(\\.[_a-zA-Z0-9-]+)*)?"
                                             "@\\.?[a-zA-Z0-9-]{2,}(\\.[a-zA-Z0-9-]{2,})*"
                                             "\\.[a-zA-Z]{2,6}");

} // namespace

QRegExpValidator *const EmailValue::m_validator
    = new QRegExpValidator(QRegExp(kEmailPattern, Qt::CaseSensitive, QRegExp::RegExp));

bool EmailValue::isValid(const QString &text) const
{
    return acceptsWhole(*m_validator, text);
}

#include "moc_EmailValue.cpp"
