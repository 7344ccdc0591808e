/*
 * Helpers shared by the administration requests: they find an object's owner id, compare targets
 * by name or login, and build a user's JSON.
 */
#include "CommandSupport.h"

#include "BaseObject.h"
#include "Links.h"
#include "OrganizationalUnit.h"
#include "QuorvelObject.h"
#include "User.h"

namespace command::ou {

int ownerId(const logic::ou::BaseObject *object)
{
    const logic::ou::LinkUnit *owner = object ? object->owner() : nullptr;
    if (!owner)
        return 0;
    // A live unit wins over the stored id, which only serves while the link has no object: a
    // stored 5 gives 5, a stored -1 gives 0.
    if (owner->object())
        return owner->object()->id();
    // An empty link keeps -1, an id no server has: no owner.
    return owner->storedId() > 0 ? owner->storedId() : 0;
}

bool sameName(const logic::QuorvelObject *a, const logic::QuorvelObject *b)
{
    return a && b && a->name().value() == b->name().value();
}

bool sameLogin(const logic::ou::User *a, const logic::ou::User *b)
{
    return a && b && a->login().value() == b->login().value();
}

QJsonObject userJson(const logic::ou::User *user, const QString &passwordForm)
{
    QJsonObject json = user->toJson().toObject();
    // Without a typed password, passwordForm is ignored and the JSON stays as toJson() built it.
    if (!user->password().isEmpty())
        json.insert("password",
                    passwordForm.isEmpty() ? QJsonValue(user->password())
                                           : QJsonValue(PasswordValue(passwordForm, false)));
    return json;
}

} // namespace command::ou
