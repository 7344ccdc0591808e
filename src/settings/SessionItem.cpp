/*
 * Builds a session value from one JSON object, reading five keys through the Json helpers; an
 * absent key reaches its helper as an undefined QJsonValue.
 */
#include "SessionItem.h"

#include "Json.h"

SessionItem::SessionItem(const QJsonObject &json)
    : m_sessionId(QuorvelCommon::Json::toString(json.value(QStringLiteral("session_id"))))
    , m_ip(QuorvelCommon::Json::toString(json.value(QStringLiteral("ip"))))
    , m_lastChange(QuorvelCommon::Json::toDateTime(json.value(QStringLiteral("last_change"))))
    , m_deviceOS(QuorvelCommon::Json::toString(json.value(QStringLiteral("device_os"))))
    , m_deviceVersion(QuorvelCommon::Json::toString(json.value(QStringLiteral("device_version"))))
{
}
