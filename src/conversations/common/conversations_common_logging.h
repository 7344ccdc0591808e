/*
 * Declares the logging categories, so that several sources can share them.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcConference)
Q_DECLARE_LOGGING_CATEGORY(lcConversationFiles)
Q_DECLARE_LOGGING_CATEGORY(lcConversationSync)
