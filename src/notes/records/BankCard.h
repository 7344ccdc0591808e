/*
 * Exposes a bank card's fields as Qt properties on top of Node, with the fields of both the old
 * and the newer JSON form held side by side. Which of them are filled depends on whether
 * fromOldJson or valueFromJson loaded the card. Each property has a setter that signals only when
 * the value differs.
 */
#pragma once

#include "Node.h"

namespace logic::note {

// A bank card.
class BankCard : public Node
{
    Q_OBJECT
    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(QString validThru READ validThru WRITE setValidThru NOTIFY validThruChanged)
    Q_PROPERTY(QString month READ month WRITE setMonth NOTIFY monthChanged)
    Q_PROPERTY(QString year READ year WRITE setYear NOTIFY yearChanged)
    Q_PROPERTY(QString holderName READ holderName WRITE setHolderName NOTIFY holderNameChanged)
    Q_PROPERTY(QString holderSurname READ holderSurname WRITE setHolderSurname NOTIFY holderSurnameChanged)
    Q_PROPERTY(QString cvc READ cvc WRITE setCvc NOTIFY cvcChanged)

public:
    explicit BankCard(QObject *parent = nullptr);

    // A card is a leaf of the tree.
    bool isFolder() const override { return false; }
    void oldFields(OldFields &fields) const override;
    // Also sets the title and marks the node as loaded, which valueFromJson does not do.
    void fromOldJson(const QJsonValue &value) override;
    void valueFromJson(const QJsonObject &object) override;
    QJsonValue toJson() const override;

    QString number() const { return m_number; }
    QString validThru() const { return m_validThru; }
    QString month() const { return m_month; }
    QString year() const { return m_year; }
    QString holderName() const { return m_holderName; }
    QString holderSurname() const { return m_holderSurname; }
    QString cvc() const { return m_cvc; }

public Q_SLOTS:
    void setNumber(const QString &number);
    void setValidThru(const QString &validThru);
    void setMonth(const QString &month);
    void setYear(const QString &year);
    void setHolderName(const QString &holderName);
    void setHolderSurname(const QString &holderSurname);
    void setCvc(const QString &cvc);

Q_SIGNALS:
    void numberChanged(const QString &number);
    void validThruChanged(const QString &validThru);
    void monthChanged(const QString &month);
    void yearChanged(const QString &year);
    void holderNameChanged(const QString &holderName);
    void holderSurnameChanged(const QString &holderSurname);
    void cvcChanged(const QString &cvc);

private:
    QString m_number;
    // Used by the newer form only; the old one has the month and year below instead.
    QString m_validThru;
    QString m_month;
    QString m_year;
    // Shared by both forms: "name" in the old record, "holder_name" in the newer object.
    QString m_holderName;
    // Present in the old form only.
    QString m_holderSurname;
    // Kept as text, so a code such as 012 does not lose its leading zero.
    QString m_cvc;
};

} // namespace logic::note
