#pragma once

#include "LinkCache.h"
#include "ObjectLists.h"

#include <QAbstractListModel>

namespace presenter::ou {

// The store's list of all users.
class UserModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        LoginRole = Qt::UserRole + 1,
        NameRole,
        EmailRole,
        IsEnableRole,
        IsAdminRole,
        UserRole,
        LinkUserRole,
        IsEditableRole,
        ShowLoginRole
    };

    UserModel(logic::ou::UserList &users, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    void append(logic::ou::User *user);
    void change(logic::ou::User *user);
    void remove(logic::ou::User *user);

    // A reload of the store, refreshed in place: until endReset() the model
    // keeps its row count and gives no data (the store deletes the users it
    // held); then it inserts or removes the rows the count changed by and
    // announces every remaining row as changed. Views keep their rows, and
    // with them their scroll position and filter, instead of building them anew.
    void beginReset();
    void endReset();

private:
    logic::ou::UserList &m_users;
    bool m_reloading = false;
    bool m_stale = false; // the store's list may hold deleted users
    int m_shownRows = 0; // the row count views know while reloading
    mutable LinkCache<logic::ou::LinkUser, logic::ou::User> m_links;
};

} // namespace presenter::ou
