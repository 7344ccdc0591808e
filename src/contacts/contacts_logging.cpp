/*
 * Defines the logging category through which contact messages can be filtered.
 */
#include "contacts_logging.h"

Q_LOGGING_CATEGORY(lcContacts, "quorvel.contacts")
