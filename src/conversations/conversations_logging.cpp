/*
 * Hands out one logging category, built at the first call.
 */
#include "conversations_logging.h"

const QLoggingCategory &contactChatFlowLogger()
{
    static const QLoggingCategory category("quorvel.contactChatFlowLogger");
    return category;
}
