#pragma once

#include "BaseRightWidget.h"

#include <QPointer>

namespace logic::ou {
class User;
}

// The user page: create a user, change a user's data, activity, administrator
// flag and unit, and invite new people.
class UserWidget : public BaseRightWidget
{
    Q_OBJECT

public:
    UserWidget(logic::ou::Director *director, bool isSimple, QWidget *parent);

    QString helpPage() const override;
    // The page shown first, helpPage().
    static QUrl firstPage();
    QString mainPage() const override;

public slots:
    void setEmptyUser();
    void setUser(logic::ou::User *user);
    void clearContext() override;
    void createInvite();
    void createUser();

private slots:
    // The invitation closed: the keyboard goes back where it was opened from.
    void inviteClosed();

private:
    void setCurrent(logic::ou::User *user, bool isCreate);
    // The server created the user this page was creating: the page edits it now.
    void onUserCreated(logic::ou::User *user);

    QPointer<logic::ou::User> m_current;
    bool m_isCreate = false;
    // The control the invitation was opened from (the list's button, in the
    // list's own page beside this one).
    QPointer<QWidget> m_inviteOpener;
};
