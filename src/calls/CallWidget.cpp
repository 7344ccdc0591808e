#include "CallWidget.h"

#include "calls_logging.h"

namespace Calls {

CallWidget::CallWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CallWidget"));
}

void CallWidget::showIncomingCall(int interlocutorId, bool isUsedStreamer)
{
    qCInfo(lcCalls) << Q_FUNC_INFO << interlocutorId << isUsedStreamer;
    show();
}

void CallWidget::showOutcomingCall(int interlocutorId, bool isUsedStreamer)
{
    qCInfo(lcCalls) << Q_FUNC_INFO << interlocutorId << isUsedStreamer;
    show();
}

void CallWidget::connectionEstablished()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void CallWidget::callEnd()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
    hide();
}

void CallWidget::microphoneDetectionError()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void CallWidget::initConnection()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void CallWidget::callBusy()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
    hide();
}

void CallWidget::streamerNotDetected()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void CallWidget::faileContactStreamer()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void CallWidget::streamerReadyToOutcomming()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void CallWidget::streamerReadyToIncomming()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

} // namespace Calls
