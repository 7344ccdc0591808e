#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>

// The text and its `value` property shared by the text value types. QML
// writes the property straight into the member, bypassing any normalisation
// a derived type applies on assignment.
class TextValue
{
    Q_GADGET
    Q_PROPERTY(QString value MEMBER m_value)

public:
    QString value() const { return m_value; }
    operator QString() const { return m_value; }
    operator QJsonValue() const { return QJsonValue(m_value); }

protected:
    TextValue() = default;
    explicit TextValue(const QString &value)
        : m_value(value)
    {
    }

    QString m_value;
};
