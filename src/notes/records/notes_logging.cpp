/*
 * Defines three logging categories and hands them out through plain functions, with debug messages
 * and everything above enabled unless logging rules say otherwise.
 */
#include "notes_logging.h"

Q_LOGGING_CATEGORY(noteDirectorLoggerCategory, "quorvel.notes.director", QtDebugMsg)
Q_LOGGING_CATEGORY(noteModelLoggerCategory, "quorvel.notes.model", QtDebugMsg)
Q_LOGGING_CATEGORY(oldGetNoteLoggerCategory, "quorvel.notes.command.old.getNote", QtDebugMsg)

const QLoggingCategory &noteDirectorLogger()
{
    return noteDirectorLoggerCategory();
}

const QLoggingCategory &noteModelLogger()
{
    return noteModelLoggerCategory();
}

const QLoggingCategory &oldGetNoteLogger()
{
    return oldGetNoteLoggerCategory();
}
