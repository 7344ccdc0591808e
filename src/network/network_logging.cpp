#include "network_logging.h"

Q_LOGGING_CATEGORY(wsClientLogger, "quorvel.wsclient", QtInfoMsg)
