#pragma once

#include "CacheList.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantList>

namespace logic::ou {
class OrganizationalUnit;
class SecurityGroup;
class User;
class LinkUnit;
class LinkGroup;
class LinkUser;
class CacheUserList;
class CacheLinkGroupList;
class CacheLinkUnitList;
class CacheLinkUserList;
} // namespace logic::ou

namespace presenter::ou {

// Per-object models over edit sets: the rows are the edit set's current items
// (its source without the removed ones, then the added ones). Every edit is
// announced as a model reset. detach() drops the object and its edit sets.

// The administrators of one unit.
class AdminUserModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { LoginRole = Qt::UserRole + 1, NameRole, UserRole };

    explicit AdminUserModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setUnit(logic::ou::OrganizationalUnit *unit);
    void detach();

    Q_INVOKABLE void append(logic::ou::User *user);
    Q_INVOKABLE void remove(logic::ou::User *user);
    // Entries taken as LinkUser.
    Q_INVOKABLE void append(const QVariantList &links);
    // Entries taken as User.
    Q_INVOKABLE void remove(const QVariantList &users);
    Q_INVOKABLE logic::ou::CacheUserList *list() const { return m_list; }

private:
    QPointer<logic::ou::OrganizationalUnit> m_unit;
    logic::ou::CacheUserList *m_list = nullptr;
};

// The discoverable groups of one group.
class DiscoverableGroupModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(logic::ou::CacheLinkGroupList *list READ list)

public:
    enum Role { NameRole = Qt::UserRole + 1, GroupRole, LinkGroupRole };

    explicit DiscoverableGroupModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setGroup(logic::ou::SecurityGroup *group);
    void detach();
    logic::ou::CacheLinkGroupList *list() const { return m_list; }

    Q_INVOKABLE void append(logic::ou::LinkGroup *link);
    Q_INVOKABLE void remove(logic::ou::LinkGroup *link);
    Q_INVOKABLE void appendGroups(const QVariantList &links);
    Q_INVOKABLE void removeGroups(const QVariantList &links);

private:
    QPointer<logic::ou::SecurityGroup> m_group;
    logic::ou::CacheLinkGroupList *m_list = nullptr;
};

// The units and users linked to one group: unit rows first, then user rows.
class LinkItemModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(logic::ou::CacheLinkUserList *users READ users)
    Q_PROPERTY(logic::ou::CacheLinkUnitList *units READ units)

public:
    enum Type { UserType = 0, UnitType = 1 };
    Q_ENUM(Type)
    enum Role { NameRole = Qt::UserRole + 1, TypeRole, UserRole, UnitRole };

    explicit LinkItemModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setGroup(logic::ou::SecurityGroup *group);
    void detach();
    logic::ou::CacheLinkUserList *users() const { return m_users; }
    logic::ou::CacheLinkUnitList *units() const { return m_units; }

    Q_INVOKABLE void append(logic::ou::LinkUser *link);
    Q_INVOKABLE void append(logic::ou::LinkUnit *link);
    Q_INVOKABLE void remove(logic::ou::LinkUser *link);
    Q_INVOKABLE void remove(logic::ou::LinkUnit *link);
    Q_INVOKABLE void appendUsers(const QVariantList &links);
    Q_INVOKABLE void appendUnits(const QVariantList &links);
    Q_INVOKABLE void removeUsers(const QVariantList &links);
    Q_INVOKABLE void removeUnits(const QVariantList &links);
    Q_INVOKABLE int count() const { return rowCount(); }

private:
    QPointer<logic::ou::SecurityGroup> m_group;
    logic::ou::CacheLinkUserList *m_users = nullptr;
    logic::ou::CacheLinkUnitList *m_units = nullptr;
};

} // namespace presenter::ou
