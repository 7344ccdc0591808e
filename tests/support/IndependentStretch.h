#pragma once

#include <QByteArray>
#include <QString>

#include <argon2.h>

namespace TestSupport {

// Policy lines of a cheap stretch: the tests are about what is sent, the
// bench about the cost.
inline QByteArray cheapStretchPolicy(const QByteArray &mode)
{
    return "[password]\nstretch=" + mode + "\nstretchMemoryKiB=8192\nstretchIterations=1\nstretchLanes=1\n";
}

// The form an account moved to the stretch is hashed with, computed here
// from its description, not from the client's code: Argon2id (8 MiB, one
// pass, one lane at the cheap cost) of the password, salted with the
// length-prefixed host and login ("9:localhost5:alice").
inline QString independentStretch(const QString &password, const QByteArray &salt)
{
    const QByteArray bytes = password.toUtf8();
    unsigned char out[32];
    if (argon2id_hash_raw(1, 8192, 1, bytes.constData(), size_t(bytes.size()), salt.constData(),
                          size_t(salt.size()), out, sizeof out)
        != ARGON2_OK)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex());
}

} // namespace TestSupport
