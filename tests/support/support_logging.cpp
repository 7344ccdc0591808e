#include "support_logging.h"

// Frames are traced at debug level, off unless the logging rules switch them on.
Q_LOGGING_CATEGORY(lcTestServer, "quorvel.testserver", QtInfoMsg)
