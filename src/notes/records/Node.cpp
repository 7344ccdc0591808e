/*
 * Implements what the record kinds share: title, place in the tree, change signals and decryption
 * of the stored value, with the parsing left to the subclasses. The setters for name, user,
 * version and comment emit only on a real change, while setFolder() and setValue() emit on each
 * call.
 */
#include "Node.h"

#include "Folder.h"
#include "OldRecordText.h"
#include "Type.h"

#include <QJsonDocument>

namespace logic::note {

// m_info is built from m_key, so m_key must stay declared before it in the class.
Node::Node(int type, QObject *parent)
    : QObject(parent)
    , m_info(m_key)
{
    m_info.setType(type);
}

Node::~Node() = default;

QJsonValue Node::toOldJson() const
{
    OldFields fields;
    oldFields(fields);
    return oldrecord::objectOf(fields);
}

QUrl Node::qmlPage() const
{
    return Type(m_info.type()).page();
}

QUrl Node::smallIcon() const
{
    return Type(m_info.type()).smallIcon();
}

QUrl Node::bigIcon() const
{
    return Type(m_info.type()).bigIcon();
}

Folder *Node::folder() const
{
    return m_folder.data();
}

QString Node::fullPath() const
{
    QString path = name();
    // Each folder name goes in front: "pin" in "bank" in a root with an empty name gives
    // "/bank/pin".
    for (const Folder *folder = m_folder.data(); folder; folder = folder->folder())
        path = folder->name() + QLatin1Char('/') + path;
    return path;
}

void Node::setName(const QString &name)
{
    if (name == m_info.name())
        return;
    m_info.setName(name);
    emit nameChanged(name);
}

void Node::setFolder(Folder *folder)
{
    m_folder = folder;
    m_parentId = folder ? folder->id() : -1;
    emit folderChanged(folder);
}

void Node::setUser(int user)
{
    if (user == m_user)
        return;
    m_user = user;
    emit userChanged(user);
}

void Node::setVersion(int version)
{
    if (version == m_version)
        return;
    m_version = version;
    emit versionChanged(version);
}

void Node::setComment(const QString &comment)
{
    if (comment == m_comment)
        return;
    m_comment = comment;
    emit commentChanged(comment);
}

void Node::setValue(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(m_key.decrypt(text));
    // Text that does not decrypt to a JSON object leaves the content and the loaded flag as they
    // were, yet valueChanged is still emitted.
    if (document.isObject()) {
        valueFromJson(document.object());
        m_loaded = true;
    }
    emit valueChanged();
}

QString Node::stringOf(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace logic::note

#include "moc_Node.cpp"
