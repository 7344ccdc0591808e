#include "signin_logging.h"

Q_LOGGING_CATEGORY(lcPinCode, "quorvel.pincode")
