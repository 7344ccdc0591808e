/*
 * Stores the list of files to install as a JSON object with a version and a files array, and reads
 * it back. write() takes the entries as they are; read() checks them one by one and gives up at
 * the first bad one. The caller's manifest is assigned only after the whole file has passed, so a
 * failed read leaves it as it was.
 */
#include "UpdateManifest.h"

#include "FileDigest.h"
#include "InstallFiles.h"
#include "WholeNumber.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr qint64 kMaxManifestSize = 16 * 1024 * 1024;

} // namespace

bool UpdateManifest::write(const QString &path, QString *error) const
{
    QJsonArray entries;
    for (const File &file : files) {
        // A double holds whole numbers exactly up to 2^53, so sizes up to that survive the round
        // trip.
        entries.append(QJsonObject {{QStringLiteral("path"), file.path},
                                    {QStringLiteral("size"), double(file.size)},
                                    {QStringLiteral("sha256"), QString::fromLatin1(file.sha256)}});
    }
    const QJsonObject root {{QStringLiteral("version"), version}, {QStringLiteral("files"), entries}};
    return InstallFiles::writeWhole(path, QJsonDocument(root).toJson(), error);
}

bool UpdateManifest::read(const QString &path, UpdateManifest *manifest, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile in;
    if (!InstallFiles::openWithoutLinks(&in, path, QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot be read"));
    // Tested before readAll(), so that an oversized file is not loaded into memory.
    if (in.size() > kMaxManifestSize)
        return fail(QStringLiteral("too large"));
    // Text that is not JSON, or whose top level is not an object, gives an empty object here and
    // so ends as "no version".
    const QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    UpdateManifest result;
    result.version = root.value(QStringLiteral("version")).toString();
    if (result.version.isEmpty())
        return fail(QStringLiteral("no version"));
    for (const QJsonValue &value : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject entry = value.toObject();
        File file;
        file.path = entry.value(QStringLiteral("path")).toString();
        const std::optional<qint64> size
            = QuorvelCommon::wholeNumber<qint64>(entry.value(QStringLiteral("size")));
        // Without a whole number the size becomes -1 and is refused below; 0 passes, so an empty
        // file can be listed.
        file.size = size.value_or(-1);
        file.sha256 = entry.value(QStringLiteral("sha256")).toString().toLatin1();
        if (file.path.isEmpty() || file.size < 0 || !FileDigest::isSha256Text(file.sha256))
            return fail(QStringLiteral("malformed entry"));
        result.files.append(file);
    }
    if (result.files.isEmpty())
        return fail(QStringLiteral("no files"));
    *manifest = result;
    return true;
}
