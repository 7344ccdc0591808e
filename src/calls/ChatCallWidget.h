#pragma once

#include <QString>
#include <QWidget>

namespace Calls {

// The group call window: a top-level window shown while a group call rings or runs.
class ChatCallWidget : public QWidget
{
    Q_OBJECT

public:
    ChatCallWidget();

public Q_SLOTS:
    void showIncomingCall(int interlocutorId, bool isUsedStreamer);
    void showOutcomingCall(int interlocutorId, bool isUsedStreamer);
    void connectionEstablished();
    void callEnd();
    void updateConnectionState(int userId, QString state);

Q_SIGNALS:
    void requestAccept();
    void requestReject();
    void micStateChange(bool state);
};

} // namespace Calls
