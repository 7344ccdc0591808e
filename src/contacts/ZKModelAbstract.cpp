#include "ZKModelAbstract.h"

#include "CLDeclarations.h"
#include "Parameters.h"

#include <QJsonDocument>

ZKModelAbstract::ZKModelAbstract(int id, const QString &name, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_name(name.trimmed())
{
    CLDeclarations::registerMetaTypes();
}

void ZKModelAbstract::setId(int id)
{
    if (id == m_id)
        return;
    const int oldId = m_id;
    m_id = id;
    emit sgIdChanged(this, oldId);
}

void ZKModelAbstract::setName(const QString &name)
{
    m_name = name.trimmed();
    emit sgNameChanged(this, m_name);
}

QJsonObject ZKModelAbstract::toJson() const
{
    return QJsonObject {{QStringLiteral("id"), m_id},
                        {QStringLiteral("account_id"), QuorvelSettings::Parameters::getInstance()->getId()},
                        {QStringLiteral("name"), m_name}};
}

QString ZKModelAbstract::toJsonString() const
{
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

#include "moc_ZKModelAbstract.cpp"
