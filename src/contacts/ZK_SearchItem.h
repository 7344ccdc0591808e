#pragma once

#include "ZKIconListItem.h"

#include <QJsonObject>

// One person found by the user search who is not a known contact.
class ZK_SearchItem : public ZKIconListItem
{
    Q_OBJECT

public:
    // Id from "id" and name from "name"; every other key is ignored.
    explicit ZK_SearchItem(const QJsonObject &json, QObject *parent = nullptr);

    int getType() const { return m_type; }
    QJsonObject info() const { return m_info; }

    QJsonObject toJson() const override;

private:
    int m_type = 0;
    QJsonObject m_info;
};
