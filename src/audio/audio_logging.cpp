/*
 * Defines the log category that reports how loading the audio module went.
 */
#include "audio_logging.h"

Q_LOGGING_CATEGORY(lcAudio, "quorvel.audio")
