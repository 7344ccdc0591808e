/*
 * Encrypts a title and kind number as compact JSON and reads them back with the same key. The key
 * is held by reference, so it must outlive the object.
 */
#include "DisplayInfo.h"

#include "Key.h"
#include "Type.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace logic::note {

DisplayInfo::DisplayInfo(const Key &key)
    : m_key(key)
{
}

DisplayInfo::DisplayInfo(const QJsonValue &value, const Key &key)
    : m_key(key)
{
    fromJson(value);
}

DisplayInfo &DisplayInfo::operator=(const DisplayInfo &other)
{
    // m_key is left out because a reference cannot be rebound.
    m_type = other.m_type;
    m_title = other.m_title;
    return *this;
}

void DisplayInfo::fromJson(const QJsonValue &value)
{
    const QJsonDocument document = QJsonDocument::fromJson(m_key.decrypt(value.toString()));
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    m_title = object.value(QLatin1String("title")).toString();
    const QJsonValue type = object.value(QLatin1String("type"));
    // A missing, non-numeric or fractional type such as 2.5 becomes -1. The old kind then stays,
    // though the title has already been replaced.
    const int number = type.isDouble() ? type.toInt(-1) : -1;
    if (Type::isKnown(number))
        m_type = number;
}

QJsonValue DisplayInfo::toJson() const
{
    const QJsonObject object {{QLatin1String("title"), m_title}, {QLatin1String("type"), m_type}};
    return m_key.encrypt(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace logic::note
