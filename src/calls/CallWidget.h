#pragma once

#include <QWidget>

namespace Calls {

// The one-to-one call window: a top-level window shown while a call rings or runs.
class CallWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CallWidget(QWidget *parent = nullptr);

public Q_SLOTS:
    void showIncomingCall(int interlocutorId, bool isUsedStreamer);
    void showOutcomingCall(int interlocutorId, bool isUsedStreamer);
    void connectionEstablished();
    void callEnd();
    void microphoneDetectionError();
    void initConnection();
    void callBusy();
    void streamerNotDetected();
    void faileContactStreamer();
    void streamerReadyToOutcomming();
    void streamerReadyToIncomming();

Q_SIGNALS:
    void requestAccept();
    void requestReject();
    void micStateChange(bool state);
};

} // namespace Calls
