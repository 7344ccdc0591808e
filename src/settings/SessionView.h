#pragma once

#include "SessionItem.h"

#include <QWidget>

class QLabel;
class QMenu;

// The row of one session: device and address on the left, the time of its
// last action on the right; its menu deactivates the session.
class SessionView : public QWidget
{
    Q_OBJECT

public:
    SessionView(QWidget *parent, const SessionItem &item);

    SessionItem model() const { return m_item; }
    void setModel(const SessionItem &item);
    QMenu *menu() const { return m_menu; }
    // The device, the address and the last action, as one line to be read.
    QString accessibleSummary() const;

Q_SIGNALS:
    void terminateSession(const QString &session);

private:
    SessionItem m_item;
    QLabel *m_deviceOs = nullptr;
    QLabel *m_ip = nullptr;
    QLabel *m_lastChange = nullptr;
    QMenu *m_menu = nullptr;
};
