#pragma once

#include <QJsonValue>

// Something that reads itself from server JSON and writes its JSON form.
class IJsonble
{
public:
    virtual ~IJsonble() = default;
    virtual void fromJson(const QJsonValue &value) = 0;
    virtual QJsonValue toJson() const = 0;
};
