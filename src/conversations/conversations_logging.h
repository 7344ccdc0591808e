#pragma once

#include <QLoggingCategory>

// "quorvel.contactChatFlowLogger": the messaging hub.
const QLoggingCategory &contactChatFlowLogger();
