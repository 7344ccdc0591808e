/*
 * Defines three logging categories whose shared name prefix lets one filter rule cover them all.
 */
#include "inactivity_logging.h"

Q_LOGGING_CATEGORY(lcInactivity, "quorvel.inactivity")
Q_LOGGING_CATEGORY(lcInactivityCursor, "quorvel.inactivity.cursor")
Q_LOGGING_CATEGORY(lcInactivityTimer, "quorvel.inactivity.timer")
