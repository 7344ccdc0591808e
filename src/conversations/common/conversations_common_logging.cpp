/*
 * Defines the logging categories that conversation code sorts its messages under.
 */
#include "conversations_common_logging.h"

Q_LOGGING_CATEGORY(lcConference, "quorvel.conversations.conference")
Q_LOGGING_CATEGORY(lcConversationFiles, "quorvel.conversations.files")
Q_LOGGING_CATEGORY(lcConversationSync, "quorvel.conversations.sync")
