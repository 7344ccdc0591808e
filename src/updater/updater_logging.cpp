/*
 * Defines the updater's two logging categories, which can be filtered by name.
 */
#include "updater_logging.h"

Q_LOGGING_CATEGORY(updaterClientLogger, "quorvel.updates.httpClient")
Q_LOGGING_CATEGORY(lcUpdater, "quorvel.updates")
