#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace TestSupport {

// The small organisation of the demo: twelve people who sign in (alice
// administers it) and three colleagues who do not, units and security groups,
// the administrator's address book with three contact groups and contacts in
// several states, people found only by the user search, and three group
// chats (the others, without a book, see everyone). Most users have no key
// pairs yet: the client makes each one at its first sign-in. A few get
// theirs at start (keyedAccounts), so that a group chat can be made with them
// before they ever sign in.
class DemoOrganisation
{
public:
    static QJsonObject fixture();
    // Login and demo password of each user, to be shown at start.
    static QList<QPair<QString, QString>> accounts();
    // The users given key pairs at start: carol, dmitry and elena.
    static QList<QPair<QString, QString>> keyedAccounts();
};

} // namespace TestSupport
