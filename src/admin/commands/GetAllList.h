#pragma once

#include "CommandHandler.h"
#include "ObjectLists.h"

#include <tuple>

class QObject;

namespace command::ou {

using AllLists = std::tuple<logic::ou::UnitList, logic::ou::GroupList, logic::ou::UserList>;

// "admin.getAllList": every unit, security group and user at once. The objects
// it reads are QObject children of the parent it was given.
class GetAllList : public CommandHandler<AllLists>
{
public:
    explicit GetAllList(QObject *parent);

protected:
    QJsonValue onSerialize() const override;
    ParseResult onDeserialize(const QJsonValue &value) const override;
    bool isTheSame(const ICommandHandler *other) const override;

private:
    QObject *m_parent;
};

} // namespace command::ou
