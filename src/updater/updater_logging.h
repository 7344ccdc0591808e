/*
 * Declares the updater's two logging categories for the sources that log to them.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(updaterClientLogger)
Q_DECLARE_LOGGING_CATEGORY(lcUpdater)
