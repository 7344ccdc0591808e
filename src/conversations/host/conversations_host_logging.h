#pragma once

#include <QLoggingCategory>

// The conversation host, its editor and the mass-mailing page.
Q_DECLARE_LOGGING_CATEGORY(lcConversationHost)
// The fake-unread monitor: every level enabled.
const QLoggingCategory &fuMonitorLogger();
