/*
 * Defines the lcMainWindow category, which logging rules address as quorvel.mainwindow.
 */
#include "shell_logging.h"

Q_LOGGING_CATEGORY(lcMainWindow, "quorvel.mainwindow")
