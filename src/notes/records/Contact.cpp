/*
 * Converts a contact between its members and two JSON forms that hold the same personal fields
 * under partly different keys. The old record adds a type tag and the title, so a contact read
 * from it can be written in the newer form with its personal fields intact. Loading assigns
 * members directly and emits none of this class's signals; the setters compare, store and then
 * emit.
 */
#include "Contact.h"

#include "Type.h"

namespace logic::note {

Contact::Contact(QObject *parent)
    : Node(Type::Contact, parent)
{
}

void Contact::oldFields(OldFields &fields) const
{
    fields.append({QLatin1String("type"), QStringLiteral("contact")});
    // "nameNode" is the title shown for the record and "name" is the person's first name. A record
    // titled "Plumber" for Ivan gives "nameNode": "Plumber" and "name": "Ivan"; swapping them
    // would mix up the two on reading.
    fields.append({QLatin1String("nameNode"), name()});
    fields.append({QLatin1String("name"), m_firstName});
    fields.append({QLatin1String("surname"), m_secondName});
    fields.append({QLatin1String("company"), m_companyName});
    fields.append({QLatin1String("number"), m_phoneNumber});
    fields.append({QLatin1String("email"), m_email});
    fields.append({QLatin1String("address"), m_address});
    fields.append({QLatin1String("comment"), m_comment});
}

void Contact::fromOldJson(const QJsonValue &value)
{
    // Returning here keeps the earlier fields and does not mark the node as loaded.
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    setTitle(stringOf(object, "nameNode"));
    m_firstName = stringOf(object, "name");
    m_secondName = stringOf(object, "surname");
    m_companyName = stringOf(object, "company");
    m_phoneNumber = stringOf(object, "number");
    m_email = stringOf(object, "email");
    m_address = stringOf(object, "address");
    m_comment = stringOf(object, "comment");
    // Set last, once the title and the fields have been read.
    m_loaded = true;
}

void Contact::valueFromJson(const QJsonObject &object)
{
    m_firstName = stringOf(object, "first_name");
    m_secondName = stringOf(object, "second_name");
    m_companyName = stringOf(object, "company_name");
    // The phone number travels under "phone_name", the key toJson also writes. Changing it on one
    // side alone would lose the number between saving and loading.
    m_phoneNumber = stringOf(object, "phone_name");
    m_email = stringOf(object, "email");
    m_address = stringOf(object, "address");
    m_comment = stringOf(object, "comment");
}

// Leaves out the title and the type, which are not part of this form.
QJsonValue Contact::toJson() const
{
    return QJsonObject {{"first_name", m_firstName},
                        {"second_name", m_secondName},
                        {"company_name", m_companyName},
                        {"phone_name", m_phoneNumber},
                        {"email", m_email},
                        {"address", m_address},
                        {"comment", m_comment}};
}

void Contact::setFirstName(const QString &firstName)
{
    if (firstName == m_firstName)
        return;
    // The member is stored before the signal, so a slot that calls firstName() gets the new value.
    m_firstName = firstName;
    emit firstNameChanged(firstName);
}

void Contact::setSecondName(const QString &secondName)
{
    if (secondName == m_secondName)
        return;
    m_secondName = secondName;
    emit secondNameChanged(secondName);
}

void Contact::setCompanyName(const QString &companyName)
{
    if (companyName == m_companyName)
        return;
    m_companyName = companyName;
    emit companyNameChanged(companyName);
}

void Contact::setPhoneNumber(const QString &phoneNumber)
{
    if (phoneNumber == m_phoneNumber)
        return;
    m_phoneNumber = phoneNumber;
    emit phoneNumberChanged(phoneNumber);
}

void Contact::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit emailChanged(email);
}

void Contact::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged(address);
}

} // namespace logic::note

#include "moc_Contact.cpp"
