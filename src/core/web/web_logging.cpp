/*
 * Defines the `lcWeb` logging category under the name "quorvel.web".
 */
#include "web_logging.h"

Q_LOGGING_CATEGORY(lcWeb, "quorvel.web")
