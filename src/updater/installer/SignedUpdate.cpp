/*
 * Carries a version list, its statement and the signature to and from the download folder, and
 * decides whether the three belong together. The trust runs in a chain: the key vouches for the
 * statement's bytes, and the statement's SHA-256 vouches for the list's bytes. read() checks only
 * presence and size, so its result means nothing until verify() has passed.
 */
#include "SignedUpdate.h"

#include "InstallFiles.h"
#include "UpdatePaths.h"
#include "UpdateSignature.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

const QString kListName = QStringLiteral("/update-list.json");
const QString kStatementName = QStringLiteral("/update-statement.txt");
const QString kSignatureName = QStringLiteral("/update-statement.sig");

bool readKeptFile(const QString &path, qint64 limit, QByteArray *data)
{
    QFile file;
    // The size is checked before readAll(), so an oversized file is never loaded into memory.
    if (!InstallFiles::openWithoutLinks(&file, path, QIODevice::ReadOnly) || file.size() > limit)
        return false;
    *data = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace

bool SignedUpdate::verify(const UpdateSignature &key, const QString &target, quint64 installedVersion,
                          UpdateStatement *checked, QString *error) const
{
    // The signature comes first, so that no field of an unsigned statement is even parsed.
    if (!key.verify(statement, signature)) {
        *error = QStringLiteral("the statement's signature is not valid");
        return false;
    }
    UpdateStatement read;
    if (!UpdateStatement::parse(statement, &read, error))
        return false;
    if (read.target != target) {
        *error = QStringLiteral("the statement is for the target %1, not %2").arg(read.target, target);
        return false;
    }
    // toHex() gives lower-case digits and the comparison is exact, so a digest in capitals would
    // not match.
    if (read.sha256 != QCryptographicHash::hash(list, QCryptographicHash::Sha256).toHex()) {
        *error = QStringLiteral("the statement names another list");
        return false;
    }
    // An equal version is refused too: with 7 installed, 7 fails and 8 passes. Recovery passes 0
    // here and compares the version with the floor itself.
    if (read.version <= installedVersion) {
        *error = QStringLiteral("the statement's version %1 is not newer than the installed %2")
                     .arg(read.version)
                     .arg(installedVersion);
        return false;
    }
    *checked = read;
    return true;
}

bool SignedUpdate::write(const QString &applicationDir, QString *error) const
{
    const QString temp = UpdatePaths::tempFolder(applicationDir);
    // Stops at the first failure and leaves the files already written. A new list beside an old
    // statement then fails the digest check in verify().
    return InstallFiles::writeWhole(temp + kListName, list, error)
        && InstallFiles::writeWhole(temp + kStatementName, statement, error)
        && InstallFiles::writeWhole(temp + kSignatureName, signature, error);
}

bool SignedUpdate::read(const QString &applicationDir, SignedUpdate *update, QString *error)
{
    const QString temp = UpdatePaths::tempFolder(applicationDir);
    // Filled apart from the caller's object, so a failed read leaves *update unchanged.
    SignedUpdate result;
    if (!readKeptFile(temp + kListName, kMaxListSize, &result.list)
        || !readKeptFile(temp + kStatementName, kMaxStatementSize, &result.statement)
        || !readKeptFile(temp + kSignatureName, kMaxSignatureSize, &result.signature)) {
        *error = QStringLiteral("the signed version list is not in the download folder");
        return false;
    }
    *update = result;
    return true;
}
