/*
 * Defines the logging category that the signature check's warnings go to.
 */
#include "installer_logging.h"

Q_LOGGING_CATEGORY(lcUpdateInstaller, "quorvel.updates.installer")
