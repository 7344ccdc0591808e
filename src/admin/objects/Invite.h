/*
 * Holds the data of one invitation as Qt properties, each with a setter slot and a change signal.
 * The unit is kept twice: as the id read from JSON and as a pointer that resolve or setUnit fills
 * in. fromJson has to come before resolve, which looks up the stored id.
 */
#pragma once

#include "EmailValue.h"
#include "OrganizationalUnit.h"
#include "QuorvelObject.h"

#include <QDateTime>
#include <QPointer>

namespace logic {

namespace ou {
class OrganizationalUnit;
class Storage;
} // namespace ou

// One invitation into the organisation, optionally bound to a unit.
class Invite : public QuorvelObject
{
    Q_OBJECT
    Q_PROPERTY(logic::ou::OrganizationalUnit *unit READ unit WRITE setUnit NOTIFY unitChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(EmailValue email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QDateTime created READ created WRITE setCreated NOTIFY createdChanged)
    Q_PROPERTY(QDateTime ttl READ ttl WRITE setTtl NOTIFY ttlChanged)

public:
    Q_INVOKABLE explicit Invite(QObject *parent = nullptr);

    // Replaces the base test, which needs a name: fromJson reads no name for an invitation.
    bool isValid() const override { return true; }
    void fromJson(const QJsonValue &value) override;
    QJsonValue toJson() const override;

    // The unit is held weakly: a reload deletes the units of the last load.
    ou::OrganizationalUnit *unit() const { return m_unit; }
    // The id from the last fromJson, not the id of unit(); the two differ after setUnit picks
    // another unit.
    int unitId() const { return m_unitId; }
    QString description() const { return m_description; }
    QString code() const { return m_code; }
    EmailValue email() const { return m_email; }
    QString state() const { return m_state; }
    QDateTime created() const { return m_created; }
    QDateTime ttl() const { return m_ttl; }

    // Turns false by itself when the unit is deleted, because the QPointer then becomes null.
    Q_INVOKABLE bool isResolve() const { return !m_unit.isNull(); }
    void resolve(ou::Storage *storage);

public slots:
    void setUnit(logic::ou::OrganizationalUnit *unit);
    void setDescription(QString description);
    void setCode(QString code);
    void setEmail(EmailValue email);
    void setState(QString state);
    void setCreated(QDateTime dt);
    void setTtl(QDateTime dt);

signals:
    void unitChanged(logic::ou::OrganizationalUnit *unit);
    void descriptionChanged(QString description);
    void codeChanged(QString code);
    void emailChanged(EmailValue email);
    void stateChanged(QString state);
    void createdChanged(QDateTime dt);
    void ttlChanged(QDateTime dt);

private:
    QPointer<ou::OrganizationalUnit> m_unit;
    // Stays -1 until fromJson runs, and is 0 when the JSON held no usable ou_id.
    int m_unitId = -1;
    QString m_description;
    QString m_code;
    EmailValue m_email;
    QString m_state;
    // Must stay declared before m_ttl, which the constructor initialises from it.
    QDateTime m_created;
    QDateTime m_ttl;
};

} // namespace logic
