#pragma once

#include "ContactListOrganizer.h"

#include <QPointer>
#include <QWidget>

class ContactKeys;
class QListWidget;
class QListWidgetItem;
class ZK_Group;
class ZK_User;
class ZkUserView;

// A plain widget list of contact and contact-group rows: the member list of a
// chat's information panel. It shows what setContacts gives it and nothing
// else (it does not follow the store's new contacts); userAdd and groupAdd
// append a row until the next setContacts. Rows hold their records as
// QPointer and go inert when a reload removes them.
class ContactListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ContactListWidget(QWidget *parent = nullptr);

    QListWidget *listWidget() const { return m_list; }
    // The remembered keys whose marks (verified, changed) contact rows show
    // and follow; unset: no marks.
    void setContactKeys(ContactKeys *keys);

public Q_SLOTS:
    // Removes every row and builds one per contact or group of the list.
    void setContacts(const ZKModelList &list);
    void userAdd(ZK_User *model);
    void groupAdd(ZK_Group *model);
    void itemClicked(QListWidgetItem *item);
    void itemDoubleClicked(QListWidgetItem *item);

Q_SIGNALS:
    void user_clicked(ZK_User *user);
    void group_clicked(ZK_Group *group);
    void user_dblclicked(ZK_User *user);

private:
    void appendRow(QWidget *row);
    void markRow(QListWidgetItem *item, ZkUserView *row);

    QListWidget *m_list;
    QPointer<ContactKeys> m_keys;
};
