#pragma once

#include "AbstractContactListItemView.h"
#include "CLDeclarations.h"

#include <QPointer>

class QLabel;
class ZK_User;

// The row of one contact: avatar with presence dot, the name (coloured when
// the contact is authorised) and the login. The presence follows the contact;
// name, login, picture and authorisation are taken once.
class ZkUserView : public AbstractContactListItemView
{
    Q_OBJECT

public:
    explicit ZkUserView(ZK_User *user, QWidget *parent = nullptr);

    ZKModelAbstract *getModel() const override;
    void initUi() override;

    ZkIconWidget *icon() const { return m_icon; }
    // The mark of the contact's key beside the name (KeyMark::Mark).
    void setKeyMark(int mark);
    QLabel *keyMark() const { return m_keyMark; }

public Q_SLOTS:
    void updateStatus(ZK_User *user, CLDeclarations::Status status);
    // Marks the name authorised for exactly "authed" or "self".
    void updateAuthed(const QString &authed);

private:
    QPointer<ZK_User> m_user;
    ZkIconWidget *m_icon;
    QLabel *m_name;
    QLabel *m_login;
    QLabel *m_keyMark;
};
