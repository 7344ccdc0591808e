#pragma once

#include <QLoggingCategory>

// Categories of the notes vault; every level is enabled.
const QLoggingCategory &noteDirectorLogger();
const QLoggingCategory &noteModelLogger();
const QLoggingCategory &oldGetNoteLogger();
