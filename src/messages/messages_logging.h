/*
 * Declares the chat logging categories for any source that logs to them.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcJsonAdapter)
Q_DECLARE_LOGGING_CATEGORY(lcJsonChatAdapter)
Q_DECLARE_LOGGING_CATEGORY(lcChatModel)
Q_DECLARE_LOGGING_CATEGORY(lcChatView)
