// Feeds one input to the organisation readers: every line is an
// "admin.getAllList" answer (units, security groups, users) loaded into the
// administration store, the later ones as reloads of the same store. After
// each load the tree and list models and every per-object model (attached in
// turn to the first objects of each kind) are walked for all their roles
// under QAbstractItemModelTester, and every unit's chain of owners must end.

#include "FuzzSupport.h"
#include "GetAllList.h"
#include "OrganizationalUnit.h"
#include "Presenter.h"
#include "SecurityGroup.h"
#include "Storage.h"
#include "User.h"

#include <QAbstractItemModelTester>
#include <QSet>

#include <memory>
#include <vector>

namespace {

struct Harness
{
    FuzzSupport::Application app {"fuzz_organisation", false};
};

// Reads every role of every index below parent, depth first (the unit tree
// has no loops, see checkOwnerChains).
void walk(const QAbstractItemModel *model, const QModelIndex &parent)
{
    const QList<int> roles = model->roleNames().keys();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        for (int role : roles)
            (void)model->data(index, role);
        walk(model, index);
    }
}

void checkOwnerChains(logic::ou::Storage &storage)
{
    for (logic::ou::OrganizationalUnit *unit : storage.unitList()) {
        QSet<const logic::ou::OrganizationalUnit *> seen;
        for (const logic::ou::OrganizationalUnit *at = unit; at;
             at = at->owner() ? at->owner()->object() : nullptr) {
            if (seen.contains(at))
                FuzzSupport::broken("the unit tree holds a loop");
            seen.insert(at);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    logic::ou::Storage storage;
    presenter::ou::Presenter presenter(storage);
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    const QList<QAbstractItemModel *> models {presenter.unitModel(),
                                              presenter.groupModel(),
                                              presenter.userModel(),
                                              presenter.adminUserModel(),
                                              presenter.discoverableGroupModel(),
                                              presenter.groupInUnitModel(),
                                              presenter.groupInUserModel(),
                                              presenter.userInUnitModel(),
                                              presenter.linkItemModel(),
                                              presenter.unitWhenAdminModel(),
                                              presenter.unitProxyModel(),
                                              presenter.groupProxyModel(),
                                              presenter.userProxyModel(),
                                              presenter.linkItemProxyModel()};
    for (QAbstractItemModel *model : models)
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal));

    for (const QByteArray &line : FuzzSupport::lines(data, size, 3)) {
        command::ou::GetAllList request(&storage);
        request.onDone = [&storage](command::ou::AllLists &&lists) {
            auto &[units, groups, users] = lists;
            storage.setList(units, groups, users);
        };
        request.deserialize(QJsonDocument::fromJson(line).object());
        checkOwnerChains(storage);

        const int count = 4;
        for (int i = 0; i < count; ++i) {
            logic::ou::OrganizationalUnit *unit = storage.unitList().value(i);
            logic::ou::SecurityGroup *group = storage.groupList().value(i);
            logic::ou::User *user = storage.userList().value(i);
            presenter.adminUserModel()->setUnit(unit);
            presenter.groupInUnitModel()->setUnit(unit);
            presenter.userInUnitModel()->setUnit(unit);
            presenter.discoverableGroupModel()->setGroup(group);
            presenter.linkItemModel()->setGroup(group);
            presenter.groupInUserModel()->setUser(user);
            presenter.unitWhenAdminModel()->setUser(user);
            for (QAbstractItemModel *model : models)
                walk(model, QModelIndex());
        }
    }
    testers.clear();
    FuzzSupport::settle();
    return 0;
}
