#include "ChatCallWidget.h"

#include "calls_logging.h"

namespace Calls {

ChatCallWidget::ChatCallWidget()
{
    setObjectName(QStringLiteral("ChatCallWidget"));
}

void ChatCallWidget::showIncomingCall(int interlocutorId, bool isUsedStreamer)
{
    qCInfo(lcCalls) << Q_FUNC_INFO << interlocutorId << isUsedStreamer;
    show();
}

void ChatCallWidget::showOutcomingCall(int interlocutorId, bool isUsedStreamer)
{
    qCInfo(lcCalls) << Q_FUNC_INFO << interlocutorId << isUsedStreamer;
    show();
}

void ChatCallWidget::connectionEstablished()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
}

void ChatCallWidget::callEnd()
{
    qCInfo(lcCalls) << Q_FUNC_INFO;
    hide();
}

void ChatCallWidget::updateConnectionState(int userId, QString state)
{
    qCInfo(lcCalls) << Q_FUNC_INFO << userId << state;
}

} // namespace Calls
