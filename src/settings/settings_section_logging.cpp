/*
 * Defines the logging category under which settings section messages are filtered.
 */
#include "settings_section_logging.h"

Q_LOGGING_CATEGORY(lcSettingsSection, "quorvel.settings.section")
