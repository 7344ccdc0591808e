/*
 * Defines the logging category for the application's messages, "quorvel.application".
 */
#include "app_logging.h"

Q_LOGGING_CATEGORY(lcApplication, "quorvel.application")
