#pragma once

#include "UpdateStatement.h"

#include <QByteArray>
#include <QString>

class UpdateSignature;

// A version list as the file service served it, with the statement that
// vouches for it and the statement's detached signature. The updater checks
// it when it arrives and keeps it in the download folder; the install step
// reads it from there and checks it again, so that what it installs rests on
// the signature and not on the updater's manifest.
struct SignedUpdate
{
    static constexpr qint64 kMaxStatementSize = 4096;
    static constexpr qint64 kMaxSignatureSize = 16 * 1024;
    static constexpr qint64 kMaxListSize = 4 * 1024 * 1024;

    QByteArray list;
    QByteArray statement;
    QByteArray signature;

    // True when the key signed the statement, the statement names target and
    // the list's SHA-256, and its version is newer than installedVersion;
    // checked is then the statement read.
    [[nodiscard]] bool verify(const UpdateSignature &key, const QString &target, quint64 installedVersion,
                              UpdateStatement *checked, QString *error) const;

    // Kept in (and read back from) the download folder.
    [[nodiscard]] bool write(const QString &applicationDir, QString *error) const;
    [[nodiscard]] static bool read(const QString &applicationDir, SignedUpdate *update, QString *error);
};
