/*
 * Defines the two group-chat log categories under names that logging rules match.
 */
#include "conversations_group_logging.h"

Q_LOGGING_CATEGORY(lcChatWidget, "quorvel.messages.chatwidget")
Q_LOGGING_CATEGORY(lcChatInfo, "quorvel.messages.chatinfo")
