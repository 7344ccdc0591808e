#pragma once

#include "CommandHandler.h"

namespace command::ou {

// A request whose reply is not read: any reply the request layer accepts
// completes it with the targets it was built with.
template<class T> class PassThroughCommand : public CommandHandler<T>
{
public:
    PassThroughCommand(const QString &name, T targets)
        : CommandHandler<T>(name)
        , m_targets(targets)
    {
    }

    const T &targets() const { return m_targets; }

protected:
    typename CommandHandler<T>::ParseResult onDeserialize(const QJsonValue &) const override
    {
        return CommandHandler<T>::ParseResult::done(m_targets);
    }

    T m_targets;
};

} // namespace command::ou
