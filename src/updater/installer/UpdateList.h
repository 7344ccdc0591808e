#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct FileDigest;

// One file of the newest version, as the version list names it.
struct UpdateListEntry
{
    QString path; // relative to the installation root, checked
    QString id; // the file's id at the file service
    QByteArray md5; // "crc": lower-case hexadecimal MD5, as listed
    QByteArray sha256; // optional "sha256"; when listed it replaces the MD5 check
    qint64 size = -1; // optional "size"; -1 when not listed

    // Whether a file with this digest is the listed file.
    bool matches(const FileDigest &digest) const;
};

// Reads a version list: a JSON array of {"fn", "crc", "id"} objects, each
// optionally with "size" (bytes) and "sha256" (lower-case hexadecimal). The
// scan ends at the first entry that is not an object; a body that is not an
// array lists nothing. A file name the application may not install (outside
// its own folders, a component starting with a dot), or one listed twice,
// refuses the whole list.
namespace UpdateList {

[[nodiscard]] bool parse(const QByteArray &data, const QString &applicationDir,
                         QList<UpdateListEntry> *entries, QString *error);

} // namespace UpdateList
