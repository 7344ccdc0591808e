#pragma once

#include "Node.h"
#include "OldKey.h"

#include <QJsonArray>
#include <QList>
#include <QSet>

class ZKBaseChat;

namespace logic::note {

// A folder: its children in order and the key text of its server record.
// The folder does not delete its children in its destructor (they are its
// QObject children and go with it); clear() deletes them.
class Folder : public Node
{
    Q_OBJECT

public:
    explicit Folder(QObject *parent = nullptr);
    ~Folder() override;

    bool isFolder() const override { return true; }
    void oldFields(OldFields &fields) const override;
    void fromOldJson(const QJsonValue &value) override;
    void valueFromJson(const QJsonObject &object) override;
    QJsonValue toJson() const override;

    int count() const { return m_children.size(); }
    Node *value(int index) const;
    int indexOf(Node *node) const { return m_children.indexOf(node); }
    bool exist(const Node *node) const;
    void append(Node *node) { m_children.append(node); }
    void remove(Node *node) { m_children.removeOne(node); }
    // At index, kept within the list.
    void insert(int index, Node *node) { m_children.insert(qBound(0, index, m_children.size()), node); }
    const QList<Node *> &children() const { return m_children; }
    // Deletes every child at once and empties the list.
    void clear();
    // Empties the list and deletes the children when control returns to the
    // event loop, so a caller still holding one may finish with it.
    void clearLater();

    QString key() const { return m_key.data(); }
    const OldKey &oldKey() const { return m_key; }
    void setOldKey(const OldKey &key) { m_key = key; }

    // The record entry {"key", "value"}; an empty object when the owner has no
    // usable key or the folder has no key (nothing may be written then).
    QJsonObject toOldKeyValue(const ZKBaseChat *owner) const;
    QJsonObject toOldKeyValue() const;
    // The children array: the "folderUp" entry (not for the root) and each child's old JSON.
    QJsonArray childToOldJson() const;
    // The same array as compact JSON text (UTF-8), as the record stores it.
    QByteArray childrenText() const;

    // The key text of every folder of the tree this folder belongs to (the
    // topmost folder among its QObject ancestors and everything below it).
    QSet<QString> keysOfTree() const;

public Q_SLOTS:
    // Derives the key from the name with the owner's newest group key.
    void setKey(const QString &name);
    void setKey(const QString &name, const ZKBaseChat *owner);
    // A fresh random key, distinct from every key of the tree; false when none came.
    bool createOldKey();

private:
    void collectKeys(QSet<QString> &keys) const;
    // The members of the "folderUp" entry that leads to the parent.
    void upFields(OldFields &fields) const;

    OldKey m_key;
    QList<Node *> m_children;
};

} // namespace logic::note
