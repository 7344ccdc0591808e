#include "Organisation.h"

#include <QJsonArray>

namespace TestSupport {

bool Organisation::loadBooks(const QJsonArray &books, QString *error)
{
    static const QStringList kWords {"undefined", "authed",  "requested", "temporary",
                                     "ignore",    "deleted", "readonly"};
    for (const QJsonValue &value : books) {
        const QJsonObject json = value.toObject();
        const int owner = resolveUser(json.value("owner"));
        if (owner == 0 || m_books.contains(owner)) {
            if (error)
                *error = QStringLiteral("a contact book needs a new owner");
            return false;
        }
        QList<BookEntry> entries;
        for (const QJsonValue &entryValue : json.value("contacts").toArray()) {
            const QJsonObject entryJson = entryValue.toObject();
            BookEntry entry {resolveUser(entryJson.value("user")),
                             entryJson.value("auth").toString("authed")};
            if (entry.contactId == 0 || entry.contactId == owner || !kWords.contains(entry.auth)) {
                if (error)
                    *error = QStringLiteral("the contact book of user %1 has a bad entry").arg(owner);
                return false;
            }
            entries.append(entry);
        }
        m_books.insert(owner, entries);
    }
    return true;
}

QList<UserRecord> Organisation::searchUsers(const QString &text) const
{
    QList<UserRecord> found;
    if (text.isEmpty())
        return found;
    for (const UserRecord &user : m_users)
        if (user.name.contains(text, Qt::CaseInsensitive) || user.login.contains(text, Qt::CaseInsensitive))
            found.append(user);
    return found;
}

} // namespace TestSupport
