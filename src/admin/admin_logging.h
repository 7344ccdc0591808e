/*
 * Declares the logging categories that the administration code writes its messages to.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOuDirector)
Q_DECLARE_LOGGING_CATEGORY(lcAdminUserWidget)
