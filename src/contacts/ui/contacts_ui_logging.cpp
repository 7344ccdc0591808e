/*
 * Defines the contact list's logging category, with debug messages off by default.
 */
#include "contacts_ui_logging.h"

Q_LOGGING_CATEGORY(lcContactListWidget, "quorvel.conatcListWidget", QtInfoMsg)
