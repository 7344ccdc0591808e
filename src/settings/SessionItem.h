/*
 * Carries one session's details as a copyable value without setters: it is built once, then read
 * or replaced whole by assignment.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One session of the account as the server lists it.
class SessionItem
{
public:
    // Leaves the texts empty and the time invalid.
    SessionItem() = default;
    explicit SessionItem(const QJsonObject &json);

    QString sessionId() const { return m_sessionId; }
    QString ip() const { return m_ip; }
    QDateTime lastChange() const { return m_lastChange; }
    QString deviceOS() const { return m_deviceOS; }
    QString deviceVersion() const { return m_deviceVersion; }

private:
    QString m_sessionId;
    QString m_ip;
    QDateTime m_lastChange;
    QString m_deviceOS;
    QString m_deviceVersion;
};
