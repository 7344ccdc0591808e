#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>

namespace TestSupport {

// An id or count as clients send it: a JSON number or a decimal string.
inline int wireInt(const QJsonValue &value)
{
    return value.isString() ? value.toString().toInt() : value.toInt();
}

inline QList<int> wireIntList(const QJsonValue &value)
{
    QList<int> result;
    for (const QJsonValue &element : value.toArray())
        result.append(wireInt(element));
    return result;
}

} // namespace TestSupport
