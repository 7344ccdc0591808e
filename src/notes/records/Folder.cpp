#include "Folder.h"

#include "GroupKey.h"
#include "Type.h"

#include <QJsonDocument>
#include <QSet>

namespace logic::note {

Folder::Folder(QObject *parent)
    : Node(Type::Folder, parent)
{
}

Folder::~Folder() = default;

QJsonValue Folder::toOldJson() const
{
    return QJsonObject {{"type", "folder"}, {"name", name()}, {"key", m_key.data()}};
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
    const QString children
        = QString::fromUtf8(QJsonDocument(childToOldJson()).toJson(QJsonDocument::Compact));
    const QByteArray blob = GroupKey::encrypt(children, owner);
    if (blob.isEmpty())
        return {};
    return QJsonObject {{"key", m_key.data()}, {"value", QString::fromLatin1(blob.toBase64())}};
}

QJsonObject Folder::toOldKeyValue() const
{
    return toOldKeyValue(GroupKey::defaultOwner());
}

QJsonArray Folder::childToOldJson() const
{
    QJsonArray array;
    if (id() != 0) {
        const Folder *parent = folder();
        array.append(QJsonObject {{"type", "folderUp"},
                                  {"name", parent ? parent->name() : QString()},
                                  {"key", parent ? parent->key() : QString()}});
    }
    for (const Node *child : m_children)
        array.append(child->toOldJson());
    return array;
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
    for (const QObject *child : QObject::children()) {
        if (auto *folder = qobject_cast<const Folder *>(child))
            folder->collectKeys(keys);
    }
}

bool Folder::createOldKey()
{
    const QSet<QString> taken = keysOfTree();
    return m_key.generate([&taken](const QString &text) { return taken.contains(text); });
}

} // namespace logic::note
