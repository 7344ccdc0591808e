#pragma once

#include "ICommandHandler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace logic {
class QuorvelObject;
}
namespace logic::ou {
class BaseObject;
class User;
} // namespace logic::ou

namespace command::ou {

// The id of the object's owner unit: the target's id, else the stored id; 0
// without an owner link or when the link holds neither a unit nor an id.
int ownerId(const logic::ou::BaseObject *object);

// Exactly equal names, or logins; an object deleted meanwhile (null) equals nothing.
bool sameName(const logic::QuorvelObject *a, const logic::QuorvelObject *b);
bool sameLogin(const logic::ou::User *a, const logic::ou::User *b);

// A user's JSON, with the password's Hash2 form when one was typed: the Hash2
// of passwordForm when given (the password's stretch), else of the password.
QJsonObject userJson(const logic::ou::User *user, const QString &passwordForm = QString());

// One number per element, in order: a link's effective id or a user's id.
template<class List> QJsonArray ids(const List &list)
{
    QJsonArray result;
    for (const auto *element : list)
        result.append(element->id());
    return result;
}

// The other request when it is of the class `Command`, else null.
template<class Command> const Command *sameClass(const ICommandHandler *other)
{
    return dynamic_cast<const Command *>(other);
}

} // namespace command::ou
