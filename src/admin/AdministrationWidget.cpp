/*
 * Shows the navigation page in a Qt Quick view and turns what happens in QML into typed C++
 * signals. The constructor publishes the names the page reads and then starts the load; the wiring
 * to the root runs from the load's callback, since there is no root to connect to earlier. Object
 * arguments come in as variants and are cast before they are passed on. Deletions go to the
 * Director as well, while selections are just re-emitted.
 */
#include "AdministrationWidget.h"

#include "Director.h"
#include "OrganizationalUnit.h"
#include "Presenter.h"
#include "QmlPage.h"
#include "QuickWidgetTabEntry.h"
#include "SecurityGroup.h"
#include "SharedQmlEngine.h"
#include "User.h"

#include <QQuickItem>

AdministrationWidget::AdministrationWidget(logic::ou::Director *director, bool isSimple, QWidget *parent)
    : QQuickWidget(SharedQmlEngine::engine(), parent)
    , m_page(new QmlPage(this))
{
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    QuickWidgetTabEntry::attach(this);
    // The names go in before the load, because the page's bindings look them up as soon as its
    // objects are created.
    m_page->setName(QStringLiteral("Director"), director);
    m_page->setName(QStringLiteral("Presenter"), director->presenter());
    m_page->setName(QStringLiteral("isSimple"), isSimple);
    // Built ahead, the page is wired once its objects are made.
    m_page->load(page(isSimple), [this, director] { connectRoot(director); });
}

QUrl AdministrationWidget::page(bool isSimple)
{
    return QUrl(isSimple ? QStringLiteral("qrc:/qml/AdminMenu/SimpleAdminView.qml")
                         : QStringLiteral("qrc:/qml/AdminMenu/AdministrationView.qml"));
}

void AdministrationWidget::connectRoot(logic::ou::Director *director)
{
    QQuickItem *root = rootObject();
    if (!root)
        return;
    m_director = director;
    // QML signals are reached by signature; their object arguments arrive as
    // "var". Deletions reach the Director before the section's handlers.
    const auto relay = [this, root](const char *signal, const char *target) {
        // SIGNAL() puts one code character before the signature, so signal + 1 skips it: for
        // addUnit the lookup sees "addUnit()". A signal the root does not declare is passed over,
        // which lets both pages share this one list.
        if (root->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1).constData()) >= 0)
            connect(root, signal, this, target);
    };
    relay(SIGNAL(deleteUnit(QVariant)), SLOT(onDeleteUnit(QVariant)));
    relay(SIGNAL(deleteGroup(QVariant)), SLOT(onDeleteGroup(QVariant)));
    relay(SIGNAL(deleteUser(QVariant)), SLOT(onDeleteUser(QVariant)));
    relay(SIGNAL(selectUnit(QVariant)), SLOT(onSelectUnit(QVariant)));
    relay(SIGNAL(selectUser(QVariant)), SLOT(onSelectUser(QVariant)));
    relay(SIGNAL(selectGroup(QVariant)), SLOT(onSelectGroup(QVariant)));
    relay(SIGNAL(addUnit()), SIGNAL(addUnit()));
    relay(SIGNAL(addGroup()), SIGNAL(addGroup()));
    relay(SIGNAL(addUser()), SIGNAL(addUser()));
    relay(SIGNAL(selectRoot()), SIGNAL(selectRoot()));
    relay(SIGNAL(changeUnitPage()), SIGNAL(changeUnitPage()));
    relay(SIGNAL(changeGroupPage()), SIGNAL(changeGroupPage()));
    relay(SIGNAL(changeUserPage()), SIGNAL(changeUserPage()));
    relay(SIGNAL(createInvite()), SIGNAL(createInvite()));
    relay(SIGNAL(reloadAll()), SIGNAL(reloadAll()));
}

namespace {

template<class T> T *objectOf(const QVariant &value)
{
    // Gives null both for a variant that holds no QObject and for an object of another class, so
    // the handlers below can pass null on.
    return qobject_cast<T *>(value.value<QObject *>());
}

} // namespace

void AdministrationWidget::onDeleteUnit(const QVariant &unit)
{
    auto *object = objectOf<logic::ou::OrganizationalUnit>(unit);
    // The pointer clears itself when the Director is destroyed. The signal still goes out then,
    // and also for a null unit, so receivers have to accept null.
    if (m_director)
        m_director->deleteUnit(object);
    emit deleteUnit(object);
}

void AdministrationWidget::onDeleteGroup(const QVariant &group)
{
    auto *object = objectOf<logic::ou::SecurityGroup>(group);
    if (m_director)
        m_director->deleteGroup(object);
    emit deleteGroup(object);
}

void AdministrationWidget::onDeleteUser(const QVariant &user)
{
    auto *object = objectOf<logic::ou::User>(user);
    if (m_director)
        m_director->deleteUser(object);
    emit deleteUser(object);
}

void AdministrationWidget::onSelectUnit(const QVariant &unit)
{
    emit selectUnit(objectOf<logic::ou::OrganizationalUnit>(unit));
}

void AdministrationWidget::onSelectUser(const QVariant &user)
{
    emit selectUser(objectOf<logic::ou::User>(user));
}

void AdministrationWidget::onSelectGroup(const QVariant &group)
{
    emit selectGroup(objectOf<logic::ou::SecurityGroup>(group));
}

#include "moc_AdministrationWidget.cpp"
