/*
 * Declares the logging categories that several sources can share.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFileLoader)
Q_DECLARE_LOGGING_CATEGORY(lcDownloadManager)
Q_DECLARE_LOGGING_CATEGORY(lcFileItem)
