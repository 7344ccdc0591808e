/*
 * Converts a file record between its members and two JSON forms, prepares a new record from a
 * local file, and tracks whether the latest save failed. The old form holds the title, file key,
 * size and type; the newer value object here holds only the comment.
 */
#include "File.h"

#include "Type.h"

#include "ZK_Crypt.h"

#include <QFileInfo>

namespace logic::note {

File::File(QObject *parent)
    : Node(Type::File, parent)
{
}

void File::oldFields(OldFields &fields) const
{
    fields.append({QLatin1String("type"), QStringLiteral("file")});
    fields.append({QLatin1String("name"), name()});
    fields.append({QLatin1String("key_file"), m_keyFile});
    fields.append({QLatin1String("size"), m_size});
    fields.append({QLatin1String("type_file"), m_type});
}

void File::fromOldJson(const QJsonValue &value)
{
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    setTitle(stringOf(object, "name"));
    m_keyFile = stringOf(object, "key_file");
    m_size = stringOf(object, "size");
    m_type = stringOf(object, "type_file");
    m_loaded = true;
}

void File::valueFromJson(const QJsonObject &object)
{
    m_comment = stringOf(object, "comment");
}

QJsonValue File::toJson() const
{
    return QJsonObject {{"comment", m_comment}};
}

int File::beginSave(const QUrl &folder)
{
    m_saveFolder = folder;
    setSaveFailed(false);
    // The caller keeps this number and passes it to saveFailedFor. If save 2 begins while save 1
    // is running, a late failure of save 1 is ignored because m_lastSave is already 2.
    return ++m_lastSave;
}

void File::saveFailedFor(int save)
{
    if (save == m_lastSave)
        setSaveFailed(true);
}

void File::setSaveFailed(bool failed)
{
    if (failed == m_saveFailed)
        return;
    m_saveFailed = failed;
    emit saveFailedChanged(failed);
}

void File::setKeyFile(const QString &keyFile)
{
    if (keyFile == m_keyFile)
        return;
    m_keyFile = keyFile;
    emit keyFileChanged(keyFile);
}

void File::setSize(const QString &size)
{
    if (size == m_size)
        return;
    m_size = size;
    emit sizeChanged(size);
}

void File::setType(const QString &type)
{
    if (type == m_type)
        return;
    m_type = type;
    emit typeChanged(type);
}

void File::generateKey()
{
    // Base64 turns the raw key bytes into text that fits a JSON string.
    m_keyFile = QString::fromLatin1(ZK_Crypt::generateKey(ZK_Crypt::kKeySize).toBase64());
}

void File::create(const QUrl &url)
{
    generateKey();
    // A URL that is not a local file gives an empty path, and so an empty name and type and the
    // size "0".
    const QFileInfo info(url.toLocalFile());
    setName(info.fileName());
    // Only the part after the last dot: "a.tar.gz" gives "gz".
    m_type = info.suffix();
    m_size = QString::number(info.size());
}

} // namespace logic::note

#include "moc_File.cpp"
