/*
 * Defines the logging category under which WriteProblems reports failed and recovered writes.
 */
#include "common_logging.h"

Q_LOGGING_CATEGORY(lcCommon, "quorvel.common")
