/*
 * Serves the users of a list held by reference to Qt views and writes edits back to the user
 * objects. Single additions and removals change that shared list between the matching row signals.
 * A reload is beginReset(), a refill of the list by the caller, then endReset(), which turns the
 * difference in length into inserted or removed rows. Until then m_shownRows stands in for the
 * list's size, and m_stale keeps data() and setData() from touching the users.
 */
#include "UserModel.h"

#include "Links.h"
#include "User.h"

#include <algorithm>

namespace presenter::ou {

using logic::ou::User;

UserModel::UserModel(logic::ou::UserList &users, QObject *parent)
    : QAbstractListModel(parent)
    , m_users(users)
{
}

int UserModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_reloading ? m_shownRows : m_users.size();
}

QVariant UserModel::data(const QModelIndex &index, int role) const
{
    // The smaller count matters while endReset() announces a removal: with 5 rows shown and 3
    // users left, rowCount() still gives 5, and rows 3 and 4 yield no data instead of reading past
    // the list.
    if (m_stale || !index.isValid() || index.row() >= std::min(rowCount(), int(m_users.size())))
        return QVariant();
    User *user = m_users.at(index.row());
    if (!user)
        return QVariant();
    switch (role) {
    case LoginRole:
        return user->login().value();
    case NameRole:
        return user->name().value();
    case EmailRole:
        return user->email().value();
    case IsEnableRole:
        return user->isEnable();
    case IsAdminRole:
        return user->isAdmin();
    case UserRole:
        return QVariant::fromValue(user);
    case LinkUserRole:
        return QVariant::fromValue(m_links.linkTo(user));
    case IsEditableRole:
        return user->isEditable();
    case ShowLoginRole:
        return user->showLogin();
    default:
        return QVariant();
    }
}

bool UserModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (m_stale || !index.isValid() || index.row() >= std::min(rowCount(), int(m_users.size())))
        return false;
    User *user = m_users.at(index.row());
    switch (role) {
    case LoginRole:
        user->setLogin(LatinValue(value.toString()));
        break;
    case NameRole:
        // The minimum length is carried over from the user's present name.
        user->setName(NotEmptyString(value.toString(), user->name().minLength()));
        break;
    case EmailRole:
        user->setEmail(EmailValue(value.toString()));
        break;
    case IsEnableRole:
        user->setEnable(value.toBool());
        break;
    case IsAdminRole:
        user->setAdmin(value.toBool());
        break;
    default:
        return false;
    }
    // Reached only by the roles handled above; the others return false without a signal.
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags UserModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? QAbstractListModel::flags(index) | Qt::ItemIsEditable : Qt::NoItemFlags;
}

QHash<int, QByteArray> UserModel::roleNames() const
{
    QHash<int, QByteArray> roles = QAbstractListModel::roleNames();
    roles.insert(LoginRole, "login");
    roles.insert(NameRole, "name");
    roles.insert(EmailRole, "email");
    roles.insert(IsEnableRole, "isEnable");
    roles.insert(IsAdminRole, "isAdmin");
    roles.insert(UserRole, "user");
    roles.insert(LinkUserRole, "linkuser");
    roles.insert(IsEditableRole, "isEditable");
    roles.insert(ShowLoginRole, "showLogin");
    return roles;
}

void UserModel::append(User *user)
{
    // A user already listed is ignored, so each appears in one row and indexOf() finds it without
    // ambiguity.
    if (!user || m_users.contains(user))
        return;
    beginInsertRows(QModelIndex(), m_users.size(), m_users.size());
    m_users.append(user);
    endInsertRows();
}

void UserModel::change(User *user)
{
    const int row = m_users.indexOf(user);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

void UserModel::remove(User *user)
{
    const int row = m_users.indexOf(user);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // Takes the user out of the shared list without deleting it.
    m_users.removeAt(row);
    endRemoveRows();
}

void UserModel::beginReset()
{
    // A second call before endReset() must not count again: the list may have changed by then, and
    // m_shownRows has to stay the number the views know.
    if (m_reloading)
        return;
    m_shownRows = m_users.size();
    m_reloading = true;
    m_stale = true;
    m_links.clear();
}

void UserModel::endReset()
{
    if (!m_reloading)
        return;
    // The store holds the new users now; the rows the views know read them.
    m_stale = false;
    // Going from 5 users to 3 removes rows 3 to 4; going from 2 to 5 inserts rows 2 to 4. In both
    // cases m_shownRows changes between the begin and end calls, where Qt expects the row count to
    // change.
    const int before = m_shownRows;
    const int after = m_users.size();
    if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_shownRows = after;
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        m_shownRows = after;
        endInsertRows();
    }
    // Cleared only after the row signals, since rowCount() has to report m_shownRows while they
    // are sent.
    m_reloading = false;
    // The rows present both before and after may now show other users. If either count is 0 there
    // are none, and no signal is sent.
    if (const int kept = std::min(before, after); kept > 0)
        emit dataChanged(index(0), index(kept - 1));
}

} // namespace presenter::ou

#include "moc_UserModel.cpp"
