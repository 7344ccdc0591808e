#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the updater hands to the install step: the version the user was shown
// (the number of the signed statement) and, for every file to install, its
// path under the installation root and the size and SHA-256 of the verified
// download. The install step takes from it only which files to install: it
// checks them against the signed version list kept beside it.
struct UpdateManifest
{
    struct File
    {
        QString path;
        qint64 size = 0;
        QByteArray sha256; // lower-case hexadecimal
    };

    QString version;
    QList<File> files;

    [[nodiscard]] bool write(const QString &path, QString *error = nullptr) const;
    [[nodiscard]] static bool read(const QString &path, UpdateManifest *manifest, QString *error = nullptr);
};
