#pragma once

#include <QString>
#include <QValidator>

// True when the validator accepts the whole text as it is.
inline bool acceptsWhole(const QValidator &validator, QString text)
{
    int position = 0;
    return validator.validate(text, position) == QValidator::Acceptable;
}
