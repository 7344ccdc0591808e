/*
 * Defines the logging category that the number picker's debug lines use.
 */
#include "widgets_logging.h"

Q_LOGGING_CATEGORY(lcWidgets, "quorvel.widgets")
