#pragma once

#include <QPointer>
#include <QQuickWidget>

#include "Director.h"

class QmlPage;

namespace logic::ou {
class OrganizationalUnit;
class SecurityGroup;
class User;
} // namespace logic::ou

// The left side of the administration section: the QML navigation of
// "qml/AdminMenu" (the user list in the simple view; units, groups and users
// in the full one) on the window's shared QML engine, reading "Director",
// "Presenter" and "isSimple" in its own context. Its signals relay those of
// the QML root.
class AdministrationWidget : public QQuickWidget
{
    Q_OBJECT

public:
    AdministrationWidget(logic::ou::Director *director, bool isSimple, QWidget *parent);

    // The page the view shows.
    static QUrl page(bool isSimple);

signals:
    void addUnit();
    void addGroup();
    void addUser();
    void deleteUnit(logic::ou::OrganizationalUnit *unit);
    void deleteGroup(logic::ou::SecurityGroup *group);
    void deleteUser(logic::ou::User *user);
    void selectUnit(logic::ou::OrganizationalUnit *unit);
    void selectRoot();
    void selectUser(logic::ou::User *user);
    void selectGroup(logic::ou::SecurityGroup *group);
    void changeUnitPage();
    void changeGroupPage();
    void changeUserPage();
    void createInvite();
    void reloadAll();

private slots:
    void onDeleteUnit(const QVariant &unit);
    void onDeleteGroup(const QVariant &group);
    void onDeleteUser(const QVariant &user);
    void onSelectUnit(const QVariant &unit);
    void onSelectUser(const QVariant &user);
    void onSelectGroup(const QVariant &group);

private:
    void connectRoot(logic::ou::Director *director);

    QPointer<logic::ou::Director> m_director;
    QmlPage *m_page = nullptr;
};
