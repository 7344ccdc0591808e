#pragma once

#include "BaseSystemMessage.h"

#include <QLocale>

// A row with the calendar day of the messages below it.
class SystemDateDividerMessage : public BaseSystemMessage
{
public:
    static const QString m_dateTimeFormat;

    explicit SystemDateDividerMessage(const QDateTime &time);

    QWidget *createWidget() override;

    // The locale of the interface language; day names follow it.
    static QLocale interfaceLocale();
};
