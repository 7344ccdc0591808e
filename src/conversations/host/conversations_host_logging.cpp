#include "conversations_host_logging.h"

Q_LOGGING_CATEGORY(lcConversationHost, "quorvel.chats.host", QtInfoMsg)

const QLoggingCategory &fuMonitorLogger()
{
    static const QLoggingCategory category("quorvel.chats.fuMonitor", QtDebugMsg);
    return category;
}
