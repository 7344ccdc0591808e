/*
 * Turns the JSON version list into checked entries and compares files on disk with them. parse()
 * does not judge who made the list; callers that need that verify the signed statement over the
 * same bytes first.
 */
#include "UpdateList.h"

#include "FileDigest.h"
#include "UpdatePaths.h"
#include "WholeNumber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>


bool UpdateListEntry::matches(const FileDigest &digest) const
{
    // A negative digest size never matches. A listed size of -1 skips the comparison, while a
    // listed 0 demands an empty file.
    if (digest.size < 0 || (size >= 0 && digest.size != size))
        return false;
    return sha256.isEmpty() ? digest.md5 == md5 : digest.sha256 == sha256;
}

namespace UpdateList {

namespace {

// A size the list gives: a whole non-negative JSON number; -1 otherwise.
qint64 listedSize(const QJsonValue &value)
{
    const std::optional<qint64> size = QuorvelCommon::wholeNumber<qint64>(value);
    return size && *size >= 0 ? *size : -1;
}

} // namespace

bool parse(const QByteArray &data, const QString &applicationDir, QList<UpdateListEntry> *entries,
           QString *error)
{
    // Data that is not valid JSON gives an empty array too, so parse() returns true with no
    // entries; true alone does not mean that files were listed.
    const QJsonArray array = QJsonDocument::fromJson(data).array();
    QSet<QString> seen;
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            break;
        const QJsonObject object = value.toObject();
        UpdateListEntry entry;
        const QString fn = object.value(QLatin1String("fn")).toString();
        entry.path = UpdatePaths::installablePath(fn, applicationDir);
        if (entry.path.isEmpty()) {
            *error = QStringLiteral("a file outside the application's own folders: %1").arg(fn);
            return false;
        }
        // Duplicates are found by the resolved path, not by the text of "fn", so two spellings
        // that resolve to one path count as the same file.
        if (seen.contains(entry.path)) {
            *error = QStringLiteral("a file listed twice: %1").arg(fn);
            return false;
        }
        seen.insert(entry.path);
        entry.id = object.value(QLatin1String("id")).toString();
        entry.md5 = object.value(QLatin1String("crc")).toString().toUtf8();
        entry.sha256 = object.value(QLatin1String("sha256")).toString().toUtf8();
        entry.size = listedSize(object.value(QLatin1String("size")));
        // Entries are appended as they pass and not taken back, so after a false return the list
        // may hold the earlier ones and must not be used.
        entries->append(entry);
    }
    return true;
}

} // namespace UpdateList
