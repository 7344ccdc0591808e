#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace TestSupport {

// The small organisation of the demo: three people who sign in (alice
// administers it), their colleagues, units and security groups, a contact
// group and a group chat. The users have no key pairs yet: the client makes each one at
// its first sign-in.
class DemoOrganisation
{
public:
    static QJsonObject fixture();
    // Login and demo password of each user, to be shown at start.
    static QList<QPair<QString, QString>> accounts();
};

} // namespace TestSupport
