#pragma once

#include <QJsonValue>

// An object with a JSON form of its own.
class IJsonble
{
public:
    virtual ~IJsonble() = default;
    virtual void fromJson(const QJsonValue &value) = 0;
    virtual QJsonValue toJson() const = 0;
};
