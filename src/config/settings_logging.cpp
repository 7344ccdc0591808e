/*
 * Defines two Qt logging categories, which logging rules can switch by name.
 */
#include "settings_logging.h"

Q_LOGGING_CATEGORY(lcSettings, "quorvel.settings")
Q_LOGGING_CATEGORY(lcPolicy, "quorvel.policy")
