#pragma once

#include "INotificationHandler.h"
#include "ResponseHandler.h"

// Base of every notification class: a concrete class passes the command name
// and reads the message's payload in onDeserialize(). Every matching message
// runs it again; there is no onFinished.
template<class T> class NotificationHandler : public INotificationHandler, public ResponseHandler<T>
{
public:
    explicit NotificationHandler(const QString &name)
        : INotificationHandler(name)
    {
    }

    bool deserialize(const QJsonValue &value) override
    {
        if (contextLost())
            return false;
        return this->deserializeImpl(value);
    }

    void fail(ResponseError error, const QString &text) override
    {
        if (!contextLost() && this->onFail)
            this->onFail(error, text);
    }
};
