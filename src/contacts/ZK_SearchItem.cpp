/*
 * Builds a search hit from the id and name in its JSON and writes it out again under a type tag of
 * its own.
 */
#include "ZK_SearchItem.h"

#include "Json.h"

ZK_SearchItem::ZK_SearchItem(const QJsonObject &json, QObject *parent)
    : ZKIconListItem(QuorvelCommon::Json::toIdOrZero(json.value(QStringLiteral("id"))),
                     QuorvelCommon::Json::toString(json.value(QStringLiteral("name"))), parent)
{
}

QJsonObject ZK_SearchItem::toJson() const
{
    QJsonObject json = ZKIconListItem::toJson();
    // Inserted after the base call, so this tag replaces any "type" already there.
    json.insert(QStringLiteral("type"), QStringLiteral("searchItem"));
    json.insert(QStringLiteral("stype"), m_type);
    json.insert(QStringLiteral("info"), m_info);
    return json;
}

#include "moc_ZK_SearchItem.cpp"
