#include "ZKIconListItem.h"

ZKIconListItem::ZKIconListItem(int id, const QString &name, QObject *parent)
    : ZKModelAbstract(id, name, parent)
{
}

void ZKIconListItem::setIconData(const QByteArray &data)
{
    m_iconData = data;
    emit sgIconDataChanged(m_iconData, name());
}

QJsonObject ZKIconListItem::toJson() const
{
    QJsonObject json = ZKModelAbstract::toJson();
    const int end = m_iconData.indexOf('\0');
    json.insert(QStringLiteral("icon"), QString::fromUtf8(end < 0 ? m_iconData : m_iconData.left(end)));
    return json;
}

#include "moc_ZKIconListItem.cpp"
