#pragma once

#include "ICommandHandler.h"
#include "RequestHandler.h"
#include "ResponseHandler.h"

// Base of every request class. A concrete command passes its name, keeps what
// the request is about as members, builds its JSON in onSerialize(), reads the
// reply's payload in onDeserialize() (ending in ParseResult::done or ::fail),
// and overrides isTheSame() when an equal pending request makes a new one
// redundant.
//
// Callbacks run in this order on one reply: onDone then onFinished(true); or
// onFail then onFinished(false). None runs once the context object given to
// setContext() is gone.
template<class T>
class CommandHandler : public ICommandHandler, public RequestHandler, public ResponseHandler<T>
{
public:
    explicit CommandHandler(const QString &name)
        : ICommandHandler(name)
    {
    }

    int timeoutSeconds() const override { return m_timeout; }
    QJsonValue serialize() const override { return onSerialize(); }

    void expire() override
    {
        if (!contextLost() && onTimeout)
            onTimeout();
    }

    bool isSame(const ICommandHandler *other) const override
    {
        return other != nullptr && other->name() == name() && isTheSame(other);
    }

    void alreadyRunning() override
    {
        if (!contextLost() && onAlreadyRunning)
            onAlreadyRunning();
    }

    bool deserialize(const QJsonValue &value) override
    {
        if (contextLost())
            return false;
        const bool ok = this->deserializeImpl(value);
        finish(ok);
        return ok;
    }

    void fail(ResponseError error, const QString &text) override
    {
        if (contextLost())
            return;
        if (this->onFail)
            this->onFail(error, text);
        finish(false);
    }

    // True when `other`, a request of the same class, duplicates this one.
    virtual bool isTheSame(const ICommandHandler *other) const
    {
        Q_UNUSED(other)
        return false;
    }

private:
    // onDone/onFail may have destroyed the context; then onFinished stays quiet.
    void finish(bool ok)
    {
        if (!contextLost() && onFinished)
            onFinished(ok);
    }
};
