#pragma once

#include "ZKModelAbstract.h"

#include <QList>

class ZK_User;

// One contact group of the address book with the contacts in it (not owned).
class ZK_Group : public ZKModelAbstract
{
    Q_OBJECT

public:
    // Id 0 and an empty name, then update(json).
    explicit ZK_Group(const QJsonObject &json, QObject *parent = nullptr);
    ZK_Group(int id, const QString &name, QObject *parent = nullptr);

    // Sets the id from "id" (absent: 0) and, unless "name" is null, the name
    // from "name" (absent: empty).
    void update(const QJsonObject &json);

    // Appends a contact not yet in the group and emits sgMembersChanged.
    void addMember(ZK_User *user);
    // Removes every occurrence and emits sgMembersChanged, also for a non-member.
    void removeMemder(ZK_User *user);
    const QList<ZK_User *> &members() const { return m_members; }

    QJsonObject toJson() const override;

Q_SIGNALS:
    void sgMembersChanged(ZK_User *user);

private:
    QList<ZK_User *> m_members;
};
