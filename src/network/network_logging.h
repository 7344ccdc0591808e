#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(wsClientLogger)
// Every frame of the server link, sent and received (secrets masked). Off
// unless asked for: QT_LOGGING_RULES="quorvel.wsclient.frames.debug=true".
Q_DECLARE_LOGGING_CATEGORY(wsFrameLogger)
