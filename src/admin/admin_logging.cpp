/*
 * Defines the administration section's logging categories, both enabled from debug level up.
 */
#include "admin_logging.h"

Q_LOGGING_CATEGORY(lcOuDirector, "quorvel.ou.director", QtDebugMsg)
Q_LOGGING_CATEGORY(lcAdminUserWidget, "quorvel.admin.userwidget", QtDebugMsg)
