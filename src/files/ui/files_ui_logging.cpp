/*
 * Defines the two logging categories by the names that logging rules match.
 */
#include "files_ui_logging.h"

Q_LOGGING_CATEGORY(lcChatFiles, "quorvel.chats.files.widget")
Q_LOGGING_CATEGORY(lcFilesWidget, "quorvel.files.widget")
