/*
 * Defines the logging category lcSearch, which logging rules address as "quorvel.search".
 */
#include "search_logging.h"

Q_LOGGING_CATEGORY(lcSearch, "quorvel.search")
