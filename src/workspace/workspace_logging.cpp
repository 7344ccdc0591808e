/*
 * Defines a Qt logging category that filter rules can address by name.
 */
#include "workspace_logging.h"

Q_LOGGING_CATEGORY(lcDoubleWidget, "quorvil.doubleWidget")
