/*
 * Makes the organisation's classes known to QML under a single module name and version, and its
 * value types known to Qt's meta-type system.
 */
#include "AdminQmlTypes.h"

#include "CacheList.h"
#include "EditSetModels.h"
#include "Invite.h"
#include "Links.h"
#include "OrganizationalUnit.h"
#include "Presenter.h"
#include "SecurityGroup.h"
#include "User.h"

#include <QQmlEngine>

namespace AdminQmlTypes {

void registerQmlTypes()
{
    using namespace logic::ou;
    const QString notCreatable = QStringLiteral("can't creatable");
    qmlRegisterType<OrganizationalUnit>(kUri, 1, 0, "OrganizationalUnit");
    qmlRegisterType<LinkUnit>(kUri, 1, 0, "LinkUnit");
    qmlRegisterType<SecurityGroup>(kUri, 1, 0, "SecurityGroup");
    qmlRegisterType<LinkGroup>(kUri, 1, 0, "LinkGroup");
    qmlRegisterType<User>(kUri, 1, 0, "User");
    qmlRegisterType<LinkUser>(kUri, 1, 0, "LinkUser");
    // A page can name these lists as types but cannot instantiate them: their objects have to come
    // from C++, and an attempt to declare one in QML fails with the text passed last.
    qmlRegisterUncreatableType<CacheGroupList>(kUri, 1, 0, "CacheGroupList", notCreatable);
    qmlRegisterUncreatableType<CacheUnitList>(kUri, 1, 0, "CacheUnitList", notCreatable);
    qmlRegisterUncreatableType<CacheUserList>(kUri, 1, 0, "CacheUserList", notCreatable);
    qmlRegisterUncreatableType<CacheLinkGroupList>(kUri, 1, 0, "CacheLinkGroupList", notCreatable);
    qmlRegisterUncreatableType<CacheLinkUnitList>(kUri, 1, 0, "CacheLinkUnitList", notCreatable);
    qmlRegisterUncreatableType<CacheLinkUserList>(kUri, 1, 0, "CacheLinkUserList", notCreatable);
    qmlRegisterType<logic::Invite>(kUri, 1, 0, "Invite");
    qmlRegisterUncreatableType<presenter::ou::LinkItemModel>(kUri, 1, 0, "LinkItemModel",
                                                             QStringLiteral("Uncreatable type"));
    // The value types get no element name in the module, so a page cannot declare one. Registering
    // them with the meta-type system lets Qt find them by name, which queued signal arguments
    // need.
    qRegisterMetaType<NotEmptyString>();
    qRegisterMetaType<LatinValue>();
    qRegisterMetaType<EmailValue>();
    qRegisterMetaType<StringValue>();
    qRegisterMetaType<PasswordValue>();
}

} // namespace AdminQmlTypes
