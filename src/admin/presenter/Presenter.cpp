/*
 * Builds the administration models, puts a sorting and filtering proxy on each, and keeps them in
 * step with the store. Three models read the store's own collections; the other seven show one
 * chosen object and start out empty. When the store reloads, its two signals lead to onBeginReset
 * and onEndReset, which must run before the old objects die and after the new ones exist.
 */
#include "Presenter.h"

#include "EditSetModels.h"
#include "FilterProxyModels.h"
#include "GroupModel.h"
#include "ObjectListModels.h"
#include "Storage.h"
#include "UnitModel.h"
#include "UserModel.h"

namespace presenter::ou {

Presenter::Presenter(logic::ou::Storage &storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_unitModel(new UnitModel(storage.rootUnit(), this))
    , m_groupModel(new GroupModel(storage.groupList(), this))
    , m_userModel(new UserModel(storage.userList(), this))
    , m_adminUserModel(new AdminUserModel(this))
    , m_discoverableGroupModel(new DiscoverableGroupModel(this))
    , m_groupInUnitModel(new GroupInUnitModel(this))
    , m_groupInUserModel(new GroupInUserModel(this))
    , m_userInUnitModel(new UserInUnitModel(this))
    , m_linkItemModel(new LinkItemModel(this))
    , m_unitWhenAdminModel(new UnitWhenAdminModel(this))
    , m_unitProxyModel(new UnitProxyModel(this))
    , m_groupProxyModel(new GroupProxyModel(this))
    , m_groupVisibleProxyModel(new GroupProxyModel(this))
    , m_userProxyModel(new UserProxyModel(this))
    , m_adminUserProxyModel(new UserProxyModel(this))
    , m_discoverableGroupProxyModel(new GroupProxyModel(this))
    , m_groupInUnitProxyModel(new GroupProxyModel(this))
    , m_groupInUserProxyModel(new GroupProxyModel(this))
    , m_userInUnitProxyModel(new UserProxyModel(this))
    , m_linkItemProxyModel(new LinkItemProxyModel(this))
    , m_unitWhenAdminProxyModel(new UnitProxyModel(this))
{
    // Each source needs a role with this name, as the proxies look up their sort role by it.
    const QByteArray name("name");
    initProxyModel(m_unitProxyModel, m_unitModel, name, Qt::AscendingOrder);
    initProxyModel(m_groupProxyModel, m_groupModel, name, Qt::AscendingOrder);
    // A second proxy over the same group model, so that two lists can be filtered independently.
    initProxyModel(m_groupVisibleProxyModel, m_groupModel, name, Qt::AscendingOrder);
    initProxyModel(m_userProxyModel, m_userModel, name, Qt::AscendingOrder);
    initProxyModel(m_adminUserProxyModel, m_adminUserModel, name, Qt::AscendingOrder);
    initProxyModel(m_discoverableGroupProxyModel, m_discoverableGroupModel, name, Qt::AscendingOrder);
    initProxyModel(m_groupInUnitProxyModel, m_groupInUnitModel, name, Qt::AscendingOrder);
    initProxyModel(m_groupInUserProxyModel, m_groupInUserModel, name, Qt::AscendingOrder);
    initProxyModel(m_userInUnitProxyModel, m_userInUnitModel, name, Qt::AscendingOrder);
    initProxyModel(m_linkItemProxyModel, m_linkItemModel, name, Qt::AscendingOrder);
    initProxyModel(m_unitWhenAdminProxyModel, m_unitWhenAdminModel, name, Qt::AscendingOrder);

    // onBeginReset has to run inside the signal call. The default connection does so while both
    // objects live in the same thread; a queued call would detach only after the objects were
    // deleted.
    connect(&storage, &logic::ou::Storage::beginResetData, this, &Presenter::onBeginReset);
    connect(&storage, &logic::ou::Storage::endResetData, this, &Presenter::onEndReset);
}

int Presenter::unitCount() const
{
    return m_storage.unitList().size();
}

// The source comes as a plain QObject; one that is not an item model casts to null. The source is
// set before the sort role, whose name refers to the source's roles.
void Presenter::initProxyModel(BaseProxyModel *proxy, QObject *source, const QByteArray &roleName,
                               Qt::SortOrder order)
{
    proxy->setSourceModel(qobject_cast<QAbstractItemModel *>(source));
    proxy->setSortRole(roleName);
    proxy->setSortOrder(order);
}

void Presenter::onBeginReset()
{
    // The per-object models point into objects the load is about to delete.
    m_adminUserModel->detach();
    m_discoverableGroupModel->detach();
    m_groupInUnitModel->detach();
    m_groupInUserModel->detach();
    m_userInUnitModel->detach();
    m_linkItemModel->detach();
    m_unitWhenAdminModel->detach();
    // The store models open their reset while the old objects still exist. The proxies need no
    // call of their own, since they follow the reset signals of their sources.
    m_unitModel->beginReset();
    m_groupModel->beginReset();
    m_userModel->beginReset();
}

// Closes the resets opened in onBeginReset, one for each of the three. The per-object models stay
// empty until they are given an object again.
void Presenter::onEndReset()
{
    m_unitModel->endReset();
    m_groupModel->endReset();
    m_userModel->endReset();
}

} // namespace presenter::ou

#include "moc_Presenter.cpp"
