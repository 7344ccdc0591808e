#pragma once

#include "NodeList.h"

#include <QObject>

namespace logic::note {

class Folder;
class Node;

// The vault tree: the root folder (kept for the storage's whole life, only
// cleared) with the folder records hung below it, and the flat node list of
// the per-node protocol, whose nodes the storage owns.
class Storage : public QObject
{
    Q_OBJECT

public:
    explicit Storage(QObject *parent = nullptr);
    ~Storage() override;

    Folder *root() const { return m_root; }
    const NodeList &list() const { return m_list; }

    // Deletes the whole tree under the root (the root keeps its id, name and
    // key) and every node of the list.
    void clear();
    // Deletes the nodes of the current list and takes over the given ones.
    void setList(NodeList &list);
    void createTree() { }

    bool canAppend(Node *node, Folder *folder) const;
    bool canRemove(Node *node, Folder *folder) const;
    bool canChange(Node *) const { return false; }
    bool canMove(Node *, Folder *) const { return false; }

    void append(Node *node, Folder *folder);
    void remove(Node *node, Folder *folder);
    void change(Node *node);
    void move(Node *node, Folder *folder);

Q_SIGNALS:
    void beginAppend(logic::note::Node *node, logic::note::Folder *folder);
    void endAppend(logic::note::Node *node, logic::note::Folder *folder);
    void beginRemove(logic::note::Node *node, logic::note::Folder *folder);
    void endRemove(logic::note::Node *node, logic::note::Folder *folder);
    void beginChange(logic::note::Node *node);
    void endChange(logic::note::Node *node);
    void beginMove(logic::note::Node *node, logic::note::Folder *folder);
    void endMove(logic::note::Node *node, logic::note::Folder *folder);

private:
    Folder *m_root = nullptr;
    NodeList m_list;
};

} // namespace logic::note
