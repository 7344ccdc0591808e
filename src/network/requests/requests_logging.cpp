/*
 * Defines the lcRequests logging category, which Qt filter rules address as "quorvel.requests".
 */
#include "requests_logging.h"

Q_LOGGING_CATEGORY(lcRequests, "quorvel.requests")
