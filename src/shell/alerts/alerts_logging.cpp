/*
 * Defines the lcAlerts category, which logging rules address as quorvel.alerts.
 */
#include "alerts_logging.h"

Q_LOGGING_CATEGORY(lcAlerts, "quorvel.alerts")
