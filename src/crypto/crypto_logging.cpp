/*
 * Defines the crypto logging category; info lines stay off by default.
 */
#include "crypto_logging.h"

Q_LOGGING_CATEGORY(lcCrypto, "quorvel.crypto", QtWarningMsg)
