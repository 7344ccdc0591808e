/*
 * Converts a bank card between its members and two JSON forms that overlap only in part. The old
 * record splits the expiry into month and year and the holder into name and surname; the newer
 * object has one "valid_thru" and one "holder_name". No method here derives one set from the
 * other. Loading assigns members without this class's signals, and the setters emit on change.
 */
#include "BankCard.h"

#include "Type.h"

namespace logic::note {

BankCard::BankCard(QObject *parent)
    : Node(Type::BankCard, parent)
{
}

void BankCard::oldFields(OldFields &fields) const
{
    fields.append({QLatin1String("type"), QStringLiteral("card")});
    // The title goes under "nameNode" because "name" is taken by the holder's first name. A card
    // titled "Travel" and held by Anna gives "nameNode": "Travel" and "name": "Anna".
    fields.append({QLatin1String("nameNode"), name()});
    fields.append({QLatin1String("numberCard"), m_number});
    fields.append({QLatin1String("month"), m_month});
    fields.append({QLatin1String("year"), m_year});
    fields.append({QLatin1String("name"), m_holderName});
    fields.append({QLatin1String("surname"), m_holderSurname});
    fields.append({QLatin1String("cvc"), m_cvc});
    fields.append({QLatin1String("comment"), m_comment});
}

// Fills the month, year and surname but leaves m_validThru as it was, since the old record has no
// such key.
void BankCard::fromOldJson(const QJsonValue &value)
{
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    setTitle(stringOf(object, "nameNode"));
    m_number = stringOf(object, "numberCard");
    m_month = stringOf(object, "month");
    m_year = stringOf(object, "year");
    m_holderName = stringOf(object, "name");
    m_holderSurname = stringOf(object, "surname");
    m_cvc = stringOf(object, "cvc");
    m_comment = stringOf(object, "comment");
    m_loaded = true;
}

void BankCard::valueFromJson(const QJsonObject &object)
{
    // The number is "number" here but "numberCard" in the old record, so the two key sets cannot
    // be swapped.
    m_number = stringOf(object, "number");
    m_validThru = stringOf(object, "valid_thru");
    m_holderName = stringOf(object, "holder_name");
    m_cvc = stringOf(object, "cvc");
    m_comment = stringOf(object, "comment");
}

// Writes the keys valueFromJson reads; the title, month, year and surname are not part of this
// form.
QJsonValue BankCard::toJson() const
{
    return QJsonObject {{"number", m_number},
                        {"valid_thru", m_validThru},
                        {"holder_name", m_holderName},
                        {"cvc", m_cvc},
                        {"comment", m_comment}};
}

void BankCard::setNumber(const QString &number)
{
    if (number == m_number)
        return;
    m_number = number;
    emit numberChanged(number);
}

void BankCard::setValidThru(const QString &validThru)
{
    // Sets this text alone; m_month and m_year keep their values.
    if (validThru == m_validThru)
        return;
    m_validThru = validThru;
    emit validThruChanged(validThru);
}

void BankCard::setMonth(const QString &month)
{
    if (month == m_month)
        return;
    m_month = month;
    emit monthChanged(month);
}

void BankCard::setYear(const QString &year)
{
    if (year == m_year)
        return;
    m_year = year;
    emit yearChanged(year);
}

void BankCard::setHolderName(const QString &holderName)
{
    // An equal value returns before the signal, so bindings do not see a change that did not
    // happen.
    if (holderName == m_holderName)
        return;
    m_holderName = holderName;
    emit holderNameChanged(holderName);
}

void BankCard::setHolderSurname(const QString &holderSurname)
{
    if (holderSurname == m_holderSurname)
        return;
    m_holderSurname = holderSurname;
    emit holderSurnameChanged(holderSurname);
}

void BankCard::setCvc(const QString &cvc)
{
    if (cvc == m_cvc)
        return;
    m_cvc = cvc;
    emit cvcChanged(cvc);
}

} // namespace logic::note

#include "moc_BankCard.cpp"
