/*
 * Defines the commands' logging category, enabled by default from debug level up.
 */
#include "commands_logging.h"

Q_LOGGING_CATEGORY(lcOuCommands, "quorvel.ou.commands", QtDebugMsg)
