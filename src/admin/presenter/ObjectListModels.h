#pragma once

#include <QAbstractListModel>
#include <QPointer>

namespace logic::ou {
class OrganizationalUnit;
class User;
} // namespace logic::ou

namespace presenter::ou {

// Per-object models that read one list of their object live. The object is
// held through QPointer: once it is gone the model has no rows.

// The security groups a unit owns.
class GroupInUnitModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, GroupRole };
    explicit GroupInUnitModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setUnit(logic::ou::OrganizationalUnit *unit);
    void detach() { setUnit(nullptr); }

private:
    QPointer<logic::ou::OrganizationalUnit> m_unit;
};

// The security groups of a user.
class GroupInUserModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, GroupRole };
    explicit GroupInUserModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setUser(logic::ou::User *user);
    void detach() { setUser(nullptr); }

private:
    QPointer<logic::ou::User> m_user;
};

// The users of a unit.
class UserInUnitModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { LoginRole = Qt::UserRole + 1, NameRole, UserRole };
    explicit UserInUnitModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setUnit(logic::ou::OrganizationalUnit *unit);
    void detach() { setUnit(nullptr); }

private:
    QPointer<logic::ou::OrganizationalUnit> m_unit;
};

// The units a user administers; a link without a resolved unit gives no data.
class UnitWhenAdminModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, UnitRole };
    explicit UnitWhenAdminModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setUser(logic::ou::User *user);
    void detach() { setUser(nullptr); }

private:
    QPointer<logic::ou::User> m_user;
};

// A placeholder list with the single role "name" and no rows.
class SearchModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1 };
    explicit SearchModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace presenter::ou
