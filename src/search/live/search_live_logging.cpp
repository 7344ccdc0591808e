/*
 * Defines the logging category lcSearchLive, which logging rules address as "quorvel.search.live".
 */
#include "search_live_logging.h"

Q_LOGGING_CATEGORY(lcSearchLive, "quorvel.search.live")
