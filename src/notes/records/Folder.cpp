/*
 * Keeps a folder's ordered child list and turns it into the old record format, where the children
 * become one JSON array, encrypted with the owner's newest group key and stored under the folder's
 * key text. childrenText() and childToOldJson() build the same array by two routes, so a change to
 * one must be mirrored in the other. The list stands beside the QObject tree: append(), insert()
 * and remove() touch the list alone, and setting a child's parent is left to the caller.
 */
#include "Folder.h"

#include "GroupKey.h"
#include "OldRecordText.h"
#include "Type.h"

#include <QSet>

namespace logic::note {

Folder::Folder(QObject *parent)
    : Node(Type::Folder, parent)
{
}

Folder::~Folder() = default;

void Folder::oldFields(OldFields &fields) const
{
    fields.append({QLatin1String("type"), QStringLiteral("folder")});
    fields.append({QLatin1String("name"), name()});
    fields.append({QLatin1String("key"), m_key.data()});
}

void Folder::fromOldJson(const QJsonValue &value)
{
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    setTitle(stringOf(object, "name"));
    m_key = stringOf(object, "key");
}

void Folder::valueFromJson(const QJsonObject &)
{
}

QJsonValue Folder::toJson() const
{
    return QJsonValue::Null;
}

Node *Folder::value(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr;
}

bool Folder::exist(const Node *node) const
{
    for (const Node *child : m_children) {
        if (child == node)
            return true;
    }
    return false;
}

void Folder::clear()
{
    // The list is emptied before the deletes, so code reached from a child's destructor finds an
    // empty folder instead of dangling pointers.
    const QList<Node *> children = std::exchange(m_children, {});
    qDeleteAll(children);
}

void Folder::clearLater()
{
    const QList<Node *> children = std::exchange(m_children, {});
    for (Node *child : children) {
        // Out of the tree at once: a later search of this folder's keys or
        // path must not find them.
        child->setParent(nullptr);
        child->deleteLater();
    }
}

QJsonObject Folder::toOldKeyValue(const ZKBaseChat *owner) const
{
    if (m_key.isEmpty())
        return {};
    const QByteArray blob = GroupKey::encryptBytes(childrenText(), owner);
    if (blob.isEmpty())
        return {};
    return oldrecord::keyValueEntry(m_key.data(), blob);
}

QJsonObject Folder::toOldKeyValue() const
{
    return toOldKeyValue(GroupKey::defaultOwner());
}

QJsonArray Folder::childToOldJson() const
{
    QJsonArray array;
    // Id 0 marks the root, which has no parent to lead to. A new node starts with id -1, so a
    // folder without an assigned id gets the entry too.
    if (id() != 0) {
        OldFields up;
        upFields(up);
        array.append(oldrecord::objectOf(up));
    }
    for (const Node *child : m_children)
        array.append(child->toOldJson());
    return array;
}

QByteArray Folder::childrenText() const
{
    QByteArray text;
    text.append('[');
    OldFields fields;
    if (id() != 0) {
        upFields(fields);
        oldrecord::appendObject(text, fields);
    }
    for (const Node *child : m_children) {
        // The text already holds the bracket, so a size above 1 means an entry was written: the
        // root's first child gets no comma, while elsewhere the folderUp entry makes one
        // necessary.
        if (text.size() > 1)
            text.append(',');
        // oldFields() appends, so without this the previous child's members would be repeated.
        fields.clear();
        child->oldFields(fields);
        oldrecord::appendObject(text, fields);
    }
    text.append(']');
    return text;
}

void Folder::upFields(OldFields &fields) const
{
    const Folder *parent = folder();
    fields.append({QLatin1String("type"), QStringLiteral("folderUp")});
    fields.append({QLatin1String("name"), parent ? parent->name() : QString()});
    fields.append({QLatin1String("key"), parent ? parent->key() : QString()});
}

void Folder::setKey(const QString &name)
{
    setKey(name, GroupKey::defaultOwner());
}

void Folder::setKey(const QString &name, const ZKBaseChat *owner)
{
    m_key = OldKey::create(name, owner);
}

QSet<QString> Folder::keysOfTree() const
{
    const Folder *top = this;
    // The climb goes on past ancestors that are not folders, so the last folder met is the
    // topmost.
    for (QObject *ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto *folder = qobject_cast<const Folder *>(ancestor))
            top = folder;
    }
    QSet<QString> keys;
    top->collectKeys(keys);
    return keys;
}

void Folder::collectKeys(QSet<QString> &keys) const
{
    if (!m_key.isEmpty())
        keys.insert(m_key.data());
    // Qualified because Folder::children() hides it with the ordered list. A folder that is
    // parented here but absent from the list is therefore counted as well.
    for (const QObject *child : QObject::children()) {
        if (auto *folder = qobject_cast<const Folder *>(child))
            folder->collectKeys(keys);
    }
}

bool Folder::createOldKey()
{
    // The set also holds this folder's present key, if it has one.
    const QSet<QString> taken = keysOfTree();
    return m_key.generate([&taken](const QString &text) { return taken.contains(text); });
}

} // namespace logic::note

#include "moc_Folder.cpp"
