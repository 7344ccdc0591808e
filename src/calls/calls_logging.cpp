/*
 * Defines the logging category that filter rules address as quorvel.calls.
 */
#include "calls_logging.h"

Q_LOGGING_CATEGORY(lcCalls, "quorvel.calls")
