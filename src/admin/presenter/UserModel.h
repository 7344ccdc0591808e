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

    void beginReset();
    void endReset();

private:
    logic::ou::UserList &m_users;
    mutable LinkCache<logic::ou::LinkUser, logic::ou::User> m_links;
};

} // namespace presenter::ou
