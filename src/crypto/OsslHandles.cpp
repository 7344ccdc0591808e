#include "OsslHandles.h"

#include <openssl/err.h>

namespace QuorvelCrypto {

QString drainErrors()
{
    QString text;
    char buffer[256];
    while (const unsigned long code = ERR_get_error()) {
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.isEmpty())
            text += QLatin1String("; ");
        text += QString::fromLatin1(buffer);
    }
    return text;
}

} // namespace QuorvelCrypto
