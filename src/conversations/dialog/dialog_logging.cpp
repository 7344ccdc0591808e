/*
 * Defines the logging category under which the user widget's messages appear.
 */
#include "dialog_logging.h"

Q_LOGGING_CATEGORY(lcUserWidget, "quorvel.messages.userwidget")
