/*
 * Exposes a contact's six text fields as Qt properties on top of Node, which supplies the title
 * and the comment. The same members serve both JSON forms, so unlike a bank card no field belongs
 * to one form only.
 */
#pragma once

#include "Node.h"

namespace logic::note {

// A contact card.
class Contact : public Node
{
    Q_OBJECT
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY firstNameChanged)
    Q_PROPERTY(QString secondName READ secondName WRITE setSecondName NOTIFY secondNameChanged)
    Q_PROPERTY(QString companyName READ companyName WRITE setCompanyName NOTIFY companyNameChanged)
    Q_PROPERTY(QString phoneNumber READ phoneNumber WRITE setPhoneNumber NOTIFY phoneNumberChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)

public:
    explicit Contact(QObject *parent = nullptr);

    // A contact is a leaf of the tree.
    bool isFolder() const override { return false; }
    void oldFields(OldFields &fields) const override;
    // Replaces the title as well as the fields, and marks the node as loaded.
    void fromOldJson(const QJsonValue &value) override;
    // Replaces only the fields and the comment.
    void valueFromJson(const QJsonObject &object) override;
    QJsonValue toJson() const override;

    QString firstName() const { return m_firstName; }
    QString secondName() const { return m_secondName; }
    QString companyName() const { return m_companyName; }
    QString phoneNumber() const { return m_phoneNumber; }
    QString email() const { return m_email; }
    QString address() const { return m_address; }

    // These setters are plain methods, not slots. Property writes and connections by member
    // pointer work, but a string-based SLOT() connection would not find them.
    void setFirstName(const QString &firstName);
    void setSecondName(const QString &secondName);
    void setCompanyName(const QString &companyName);
    void setPhoneNumber(const QString &phoneNumber);
    void setEmail(const QString &email);
    void setAddress(const QString &address);

Q_SIGNALS:
    void firstNameChanged(const QString &firstName);
    void secondNameChanged(const QString &secondName);
    void companyNameChanged(const QString &companyName);
    void phoneNumberChanged(const QString &phoneNumber);
    void emailChanged(const QString &email);
    void addressChanged(const QString &address);

private:
    // The person's first name, separate from the node's title, which name() returns.
    QString m_firstName;
    QString m_secondName;
    QString m_companyName;
    QString m_phoneNumber;
    QString m_email;
    QString m_address;
};

} // namespace logic::note
