/*
 * Declares the group-chat log categories so that several sources share them.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcChatWidget)
Q_DECLARE_LOGGING_CATEGORY(lcChatInfo)
