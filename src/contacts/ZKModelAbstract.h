#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// Root of the record tree: a server id and a display name kept trimmed.
class ZKModelAbstract : public QObject
{
    Q_OBJECT

public:
    ZKModelAbstract(int id, const QString &name, QObject *parent = nullptr);

    int id() const { return m_id; }
    QString name() const { return m_name; }

    // No public signal; the contact store is told so it can keep its id index.
    void setId(int id);
    // Emits sgNameChanged every time, also for an unchanged name.
    void setName(const QString &name);

    // "id", "account_id" (the signed-in user's id) and "name"; subclasses extend it.
    virtual QJsonObject toJson() const;
    // The compact JSON text of toJson().
    virtual QString toJsonString() const;

Q_SIGNALS:
    void sgNameChanged(ZKModelAbstract *model, const QString &name);
    // Internal: lets the contact store re-index a record whose id changed.
    void sgIdChanged(ZKModelAbstract *model, int oldId);

private:
    int m_id = 0;
    QString m_name;
};
