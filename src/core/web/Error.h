#pragma once

#include "ErrorDescription.h"

#include <QString>

// One server error code together with its table entry.
class Error
{
public:
    // "ru" gives the Russian texts, anything else the English ones.
    static QString language;

    explicit Error(int code);

    int code() const { return m_code; }
    int module() const { return m_description.module; }
    int type() const { return m_description.type; }
    int subject() const { return m_description.subject; }
    QString text() const;
    QString fullText() const;

private:
    int m_code;
    ErrorDescription m_description;
};
