/*
 * Declares the single access point through which the user interface reaches the administration
 * lists. Each list comes as a source model, which supplies and edits rows, and a proxy, which
 * sorts and filters them for display. The pointers are set once in the constructor and stay the
 * same across store resets, so only the contents of the models change. That is why the model
 * properties can be CONSTANT.
 */
#pragma once

#include "EditSetModels.h"
#include "FilterProxyModels.h"
#include "GroupModel.h"
#include "ObjectListModels.h"
#include "UnitModel.h"
#include "UserModel.h"

#include <QObject>

namespace logic::ou {
// A forward declaration is enough, as this header uses the store only by reference.
class Storage;
}

namespace presenter::ou {

// Owns every item model of the administration pages and their proxies. The
// store models follow the store's resets; before a reset every per-object
// model lets go of its object and edit sets, which the reset deletes.
class Presenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int unitCount READ unitCount CONSTANT)
    Q_PROPERTY(presenter::ou::UnitModel *unitModel READ unitModel CONSTANT)
    Q_PROPERTY(presenter::ou::GroupModel *groupModel READ groupModel CONSTANT)
    Q_PROPERTY(presenter::ou::UserModel *userModel READ userModel CONSTANT)
    Q_PROPERTY(presenter::ou::UserProxyModel *userProxyModel READ userProxyModel CONSTANT)
    Q_PROPERTY(presenter::ou::GroupProxyModel *groupProxyModel READ groupProxyModel CONSTANT)
    Q_PROPERTY(presenter::ou::GroupProxyModel *groupVisibleProxyModel READ groupVisibleProxyModel CONSTANT)
    Q_PROPERTY(presenter::ou::UnitProxyModel *unitProxyModel READ unitProxyModel CONSTANT)
    Q_PROPERTY(presenter::ou::AdminUserModel *adminUserModel READ adminUserModel CONSTANT)
    Q_PROPERTY(
        presenter::ou::DiscoverableGroupModel *discoverableGroupModel READ discoverableGroupModel CONSTANT)
    Q_PROPERTY(presenter::ou::GroupInUnitModel *groupInUnitModel READ groupInUnitModel CONSTANT)
    Q_PROPERTY(presenter::ou::GroupInUserModel *groupInUserModel READ groupInUserModel CONSTANT)
    Q_PROPERTY(presenter::ou::UserInUnitModel *userInUnitModel READ userInUnitModel CONSTANT)
    Q_PROPERTY(presenter::ou::LinkItemModel *linkItemModel READ linkItemModel CONSTANT)
    Q_PROPERTY(presenter::ou::UnitWhenAdminModel *unitWhenAdminModel READ unitWhenAdminModel CONSTANT)
    Q_PROPERTY(presenter::ou::UserProxyModel *adminUserProxyModel READ adminUserProxyModel CONSTANT)
    Q_PROPERTY(
        presenter::ou::GroupProxyModel *discoverableGroupProxyModel READ discoverableGroupProxyModel CONSTANT)
    Q_PROPERTY(presenter::ou::GroupProxyModel *groupInUnitProxyModel READ groupInUnitProxyModel CONSTANT)
    Q_PROPERTY(presenter::ou::GroupProxyModel *groupInUserProxyModel READ groupInUserProxyModel CONSTANT)
    Q_PROPERTY(presenter::ou::UserProxyModel *userInUnitProxyModel READ userInUnitProxyModel CONSTANT)
    Q_PROPERTY(presenter::ou::LinkItemProxyModel *linkItemProxyModel READ linkItemProxyModel CONSTANT)
    Q_PROPERTY(presenter::ou::UnitProxyModel *unitWhenAdminProxyModel READ unitWhenAdminProxyModel CONSTANT)

public:
    // The store must outlive the presenter, which keeps a reference to it and to its lists through
    // the models.
    Presenter(logic::ou::Storage &storage, QObject *parent = nullptr);

    // Asks the store on each call, so the result follows its current unit list.
    int unitCount() const;
    // The returned models and proxies belong to the presenter; callers must not delete them.
    UnitModel *unitModel() const { return m_unitModel; }
    GroupModel *groupModel() const { return m_groupModel; }
    UserModel *userModel() const { return m_userModel; }
    UserProxyModel *userProxyModel() const { return m_userProxyModel; }
    GroupProxyModel *groupProxyModel() const { return m_groupProxyModel; }
    GroupProxyModel *groupVisibleProxyModel() const { return m_groupVisibleProxyModel; }
    UnitProxyModel *unitProxyModel() const { return m_unitProxyModel; }
    // Shows nothing until setUnit gives it a unit, and is empty again after each store reset. The
    // other per-object models work the same way with their own setter.
    AdminUserModel *adminUserModel() const { return m_adminUserModel; }
    DiscoverableGroupModel *discoverableGroupModel() const { return m_discoverableGroupModel; }
    GroupInUnitModel *groupInUnitModel() const { return m_groupInUnitModel; }
    GroupInUserModel *groupInUserModel() const { return m_groupInUserModel; }
    UserInUnitModel *userInUnitModel() const { return m_userInUnitModel; }
    LinkItemModel *linkItemModel() const { return m_linkItemModel; }
    UnitWhenAdminModel *unitWhenAdminModel() const { return m_unitWhenAdminModel; }
    UserProxyModel *adminUserProxyModel() const { return m_adminUserProxyModel; }
    GroupProxyModel *discoverableGroupProxyModel() const { return m_discoverableGroupProxyModel; }
    GroupProxyModel *groupInUnitProxyModel() const { return m_groupInUnitProxyModel; }
    GroupProxyModel *groupInUserProxyModel() const { return m_groupInUserProxyModel; }
    UserProxyModel *userInUnitProxyModel() const { return m_userInUnitProxyModel; }
    LinkItemProxyModel *linkItemProxyModel() const { return m_linkItemProxyModel; }
    UnitProxyModel *unitWhenAdminProxyModel() const { return m_unitWhenAdminProxyModel; }

    // Uses no presenter state, so it can also set up a proxy that the presenter does not own. It
    // does not take ownership of either object.
    static void initProxyModel(BaseProxyModel *proxy, QObject *source, const QByteArray &roleName,
                               Qt::SortOrder order);

private:
    // The two handlers form a pair: each begin must be followed by one end, or the store models
    // stay in an open reset. A new store model has to be added to both, a new per-object model
    // only to this one, with detach().
    void onBeginReset();
    void onEndReset();

    logic::ou::Storage &m_storage;
    // The models and proxies below are created with the presenter as parent, so Qt deletes them
    // with it and no destructor is needed. Members are initialised in the order declared here,
    // which the constructor's list follows.
    UnitModel *m_unitModel;
    GroupModel *m_groupModel;
    UserModel *m_userModel;
    // From here to m_unitWhenAdminModel the models depend on one chosen object and must be
    // detached before a store reset.
    AdminUserModel *m_adminUserModel;
    DiscoverableGroupModel *m_discoverableGroupModel;
    GroupInUnitModel *m_groupInUnitModel;
    GroupInUserModel *m_groupInUserModel;
    UserInUnitModel *m_userInUnitModel;
    LinkItemModel *m_linkItemModel;
    UnitWhenAdminModel *m_unitWhenAdminModel;
    // From here on come the proxies. Each holds its own filter text, so filtering one list leaves
    // the others as they are, even where two share a source.
    UnitProxyModel *m_unitProxyModel;
    GroupProxyModel *m_groupProxyModel;
    GroupProxyModel *m_groupVisibleProxyModel;
    UserProxyModel *m_userProxyModel;
    // Reuses the type of the full user list, which works because AdminUserModel also puts the
    // login first and the name second.
    UserProxyModel *m_adminUserProxyModel;
    GroupProxyModel *m_discoverableGroupProxyModel;
    GroupProxyModel *m_groupInUnitProxyModel;
    GroupProxyModel *m_groupInUserProxyModel;
    // Sorts by name but finds a user by login as well.
    UserProxyModel *m_userInUnitProxyModel;
    LinkItemProxyModel *m_linkItemProxyModel;
    // Can be a UnitProxyModel because UnitWhenAdminModel offers the unit under its second role,
    // where that proxy looks for it.
    UnitProxyModel *m_unitWhenAdminProxyModel;
};

} // namespace presenter::ou
