/*
 * Declares three logging categories so that several source files can log to them.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcInactivity)
Q_DECLARE_LOGGING_CATEGORY(lcInactivityCursor)
Q_DECLARE_LOGGING_CATEGORY(lcInactivityTimer)
