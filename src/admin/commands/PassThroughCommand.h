#pragma once

#include "CommandHandler.h"
#include "Targets.h"
#include "commands_logging.h"

namespace command::ou {

// A request whose reply is not read: any reply the request layer accepts
// completes it with the targets it was built with. A target deleted while the
// request was pending (a reload) completes it with null in its place; the
// reply is only logged.
template<class T> class PassThroughCommand : public CommandHandler<T>
{
public:
    PassThroughCommand(const QString &name, T targets)
        : CommandHandler<T>(name)
        , m_targets(Targets<T>::hold(targets))
        , m_targetCount(Targets<T>::count(targets))
    {
    }

    // The targets; null for one deleted meanwhile.
    T targets() const { return Targets<T>::get(m_targets); }
    bool targetGone() const { return Targets<T>::alive(m_targets) < m_targetCount; }

protected:
    typename CommandHandler<T>::ParseResult onDeserialize(const QJsonValue &) const override
    {
        if (targetGone())
            qCInfo(lcOuCommands).noquote() << "reply to" << this->name() << "for an object deleted meanwhile";
        return CommandHandler<T>::ParseResult::done(targets());
    }

    typename Targets<T>::Held m_targets;

private:
    int m_targetCount;
};

} // namespace command::ou
