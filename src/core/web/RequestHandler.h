#pragma once

#include <QJsonValue>

#include <functional>

// Request-side data of a command: its time-out, the callbacks that report the
// outcome, and the serialiser a concrete command provides.
class RequestHandler
{
public:
    virtual ~RequestHandler() = default;

    std::function<void(bool ok)> onFinished;
    std::function<void()> onAlreadyRunning;
    std::function<void()> onTimeout;

protected:
    virtual QJsonValue onSerialize() const = 0;

    int m_timeout = -1;
};
