/*
 * Defines the logging categories of the chat adapters, model and view, each once.
 */
#include "messages_logging.h"

Q_LOGGING_CATEGORY(lcJsonAdapter, "quorvel.chat.jsonAdapter")
Q_LOGGING_CATEGORY(lcJsonChatAdapter, "quorvel.chat.jsonChatAdapter")
Q_LOGGING_CATEGORY(lcChatModel, "quorvel.messages.chatModel")
Q_LOGGING_CATEGORY(lcChatView, "quorvel.messages.chatView", QtInfoMsg)
