#include "network_logging.h"

Q_LOGGING_CATEGORY(wsClientLogger, "quorvel.wsclient", QtInfoMsg)
// Frames carry e-mails, names, file names and storage keys: debug level,
// and not even that unless the rules ask for it.
Q_LOGGING_CATEGORY(wsFrameLogger, "quorvel.wsclient.frames", QtWarningMsg)
