/*
 * Defines the logging categories, named under quorvel.files, for the header's declarations.
 */
#include "files_logging.h"

Q_LOGGING_CATEGORY(lcFileLoader, "quorvel.files.loader")
Q_LOGGING_CATEGORY(lcDownloadManager, "quorvel.files.downloadmanager")
Q_LOGGING_CATEGORY(lcFileItem, "quorvel.files.item")
