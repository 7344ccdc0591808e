#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

namespace logic::ou {
class OrganizationalUnit;
class User;
} // namespace logic::ou

namespace presenter::ou {

// A model that reads one list of one object live, with the roles named at
// construction (numbered from Qt::UserRole + 1). The object is held through
// QPointer: once it is gone the model has no rows.
class ObjectListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void detach() { setObject(nullptr); }

protected:
    ObjectListModel(QList<QByteArray> roles, QObject *parent);
    void setObject(QObject *object);
    QObject *object() const { return m_object.data(); }
    // Only called while the object exists.
    virtual int count() const = 0;
    virtual QVariant rowData(int row, int role) const = 0;

private:
    QPointer<QObject> m_object;
    const QList<QByteArray> m_roles;
};

// The security groups a unit owns.
class GroupInUnitModel : public ObjectListModel
{
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, GroupRole };
    explicit GroupInUnitModel(QObject *parent = nullptr);
    void setUnit(logic::ou::OrganizationalUnit *unit);

protected:
    int count() const override;
    QVariant rowData(int row, int role) const override;

private:
    logic::ou::OrganizationalUnit *unit() const;
};

// The security groups of a user.
class GroupInUserModel : public ObjectListModel
{
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, GroupRole };
    explicit GroupInUserModel(QObject *parent = nullptr);
    void setUser(logic::ou::User *user);

protected:
    int count() const override;
    QVariant rowData(int row, int role) const override;

private:
    logic::ou::User *user() const;
};

// The users of a unit.
class UserInUnitModel : public ObjectListModel
{
    Q_OBJECT
public:
    enum Role { LoginRole = Qt::UserRole + 1, NameRole, UserRole };
    explicit UserInUnitModel(QObject *parent = nullptr);
    void setUnit(logic::ou::OrganizationalUnit *unit);

protected:
    int count() const override;
    QVariant rowData(int row, int role) const override;

private:
    logic::ou::OrganizationalUnit *unit() const;
};

// The units a user administers; a link without a resolved unit gives no data.
class UnitWhenAdminModel : public ObjectListModel
{
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, UnitRole };
    explicit UnitWhenAdminModel(QObject *parent = nullptr);
    void setUser(logic::ou::User *user);

protected:
    int count() const override;
    QVariant rowData(int row, int role) const override;

private:
    logic::ou::User *user() const;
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
