/*
 * Keeps what each user holds about the others: contact books, open subscription requests and
 * contact groups. A user without a book counts as holding everyone else as "authed"; reads work
 * this out on the fly, while the first change turns it into a stored book through ownBook.
 * Requests and groups are stored apart from the books, so a changed entry touches neither, except
 * that loadBooks also records requests and removeFromBook also clears groups.
 */
#include "Organisation.h"

#include <QJsonArray>

#include <algorithm>

namespace TestSupport {

// Owners and contacts go through resolveUser, so the users have to be loaded first; an id of 0 is
// refused.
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
            // A missing or non-text "auth" becomes "authed"; any other word has to be in kWords.
            BookEntry entry {resolveUser(entryJson.value("user")),
                             entryJson.value("auth").toString("authed")};
            if (entry.contactId == 0 || entry.contactId == owner || !kWords.contains(entry.auth)) {
                if (error)
                    *error = QStringLiteral("the contact book of user %1 has a bad entry").arg(owner);
                return false;
            }
            entries.append(entry);
            // The owner asked this contact and waits for the answer.
            if (entry.auth == QLatin1String("requested"))
                m_subscriptionRequests.insert(qMakePair(owner, entry.contactId));
        }
        // An owner with an empty contact list is stored too: hasBook is then true and the owner
        // sees no contacts, the opposite of having no book.
        m_books.insert(owner, entries);
    }
    return true;
}

QList<UserRecord> Organisation::searchUsers(const QString &text) const
{
    QList<UserRecord> found;
    // Every string contains the empty string, so without this return an empty search would list
    // all users.
    if (text.isEmpty())
        return found;
    for (const UserRecord &user : m_users)
        if (user.name.contains(text, Qt::CaseInsensitive) || user.login.contains(text, Qt::CaseInsensitive))
            found.append(user);
    return found;
}

QString Organisation::bookAuth(int ownerId, int contactId) const
{
    if (ownerId == contactId || !m_users.contains(contactId))
        return QString();
    if (!hasBook(ownerId))
        return QStringLiteral("authed");
    for (const BookEntry &entry : m_books.value(ownerId)) {
        if (entry.contactId == contactId)
            return entry.auth;
    }
    return QString();
}

// The new book is a snapshot of the users at this moment. The reference points into m_books, so
// use it before that hash changes again.
QList<BookEntry> &Organisation::ownBook(int ownerId)
{
    if (!hasBook(ownerId)) {
        QList<BookEntry> everyone;
        for (const UserRecord &user : qAsConst(m_users)) {
            if (user.id != ownerId)
                everyone.append({user.id, QStringLiteral("authed")});
        }
        m_books.insert(ownerId, everyone);
    }
    return m_books[ownerId];
}

void Organisation::setBookAuth(int ownerId, int contactId, const QString &auth)
{
    QList<BookEntry> &book = ownBook(ownerId);
    for (BookEntry &entry : book) {
        if (entry.contactId == contactId) {
            entry.auth = auth;
            return;
        }
    }
    book.append({contactId, auth});
}

void Organisation::removeFromBook(int ownerId, int contactId)
{
    QList<BookEntry> &book = ownBook(ownerId);
    book.erase(std::remove_if(book.begin(), book.end(),
                              [contactId](const BookEntry &entry) { return entry.contactId == contactId; }),
               book.end());
    // Groups hold contact ids of their own, so the contact has to leave them separately; group 0
    // means it joins none.
    moveToGroup(ownerId, contactId, 0);
}

// Asks bookAuth from the side of each user, so users without a book count as watchers. The user
// itself never does, because bookAuth gives an empty word for oneself.
QList<int> Organisation::watchersOf(int userId) const
{
    QList<int> watchers;
    for (const UserRecord &user : m_users) {
        const QString auth = bookAuth(user.id, userId);
        if (!auth.isEmpty() && auth != QLatin1String("deleted"))
            watchers.append(user.id);
    }
    return watchers;
}

// The pair is ordered: (3, 7) and (7, 3) are two requests. Asking twice still leaves one.
void Organisation::addSubscriptionRequest(int asker, int asked)
{
    m_subscriptionRequests.insert(qMakePair(asker, asked));
}

bool Organisation::takeSubscriptionRequest(int asker, int asked)
{
    return m_subscriptionRequests.remove(qMakePair(asker, asked));
}

int Organisation::addGroup(int ownerId, const QString &name)
{
    // One above the highest id in use: groups 2 and 5 give 6. Once group 5 is removed, the next id
    // is 3.
    const int id = m_groups.isEmpty() ? 1 : m_groups.lastKey() + 1;
    m_groups.insert(id, ContactGroupRecord {id, ownerId, name, {}});
    return id;
}

const ContactGroupRecord *Organisation::group(int id) const
{
    const auto it = m_groups.constFind(id);
    return it == m_groups.constEnd() ? nullptr : &it.value();
}

bool Organisation::renameGroup(int groupId, const QString &name)
{
    const auto it = m_groups.find(groupId);
    if (it == m_groups.end())
        return false;
    it->name = name;
    return true;
}

bool Organisation::removeGroup(int groupId)
{
    return m_groups.remove(groupId) > 0;
}

void Organisation::moveToGroup(int ownerId, int contactId, int groupId)
{
    // Removal comes first, so moving a contact into the group it is already in leaves one entry.
    // It also happens when the target is unknown or belongs to another owner; the contact then
    // ends up in no group.
    for (ContactGroupRecord &group : m_groups) {
        if (group.ownerId == ownerId)
            group.members.removeAll(contactId);
    }
    const auto target = m_groups.find(groupId);
    if (target != m_groups.end() && target->ownerId == ownerId)
        target->members.append(contactId);
}

} // namespace TestSupport
