/*
 * Keeps folder records and nodes in maps under the user id, so one user's id never reaches another
 * user's entries.
 */
#include "NotesVault.h"

namespace TestSupport {

void NotesVault::storeRecords(int userId, const QMap<QString, QString> &entries)
{
    QMap<QString, QString> &records = m_records[userId];
    for (auto it = entries.begin(); it != entries.end(); ++it)
        records.insert(it.key(), it.value());
}

int NotesVault::addNode(int userId, NodeRecord node)
{
    // The counter is shared by all users and never goes back, so a deleted node's id is not given
    // out again.
    node.id = m_nextId++;
    node.version = 1;
    m_nodes[userId].insert(node.id, node);
    return node.id;
}

NotesVault::NodeRecord *NotesVault::node(int userId, int id)
{
    // find() avoids creating an empty map for an unknown user, as operator[] would.
    auto user = m_nodes.find(userId);
    if (user == m_nodes.end())
        return nullptr;
    auto it = user->find(id);
    return it == user->end() ? nullptr : &it.value();
}

bool NotesVault::removeNode(int userId, int id)
{
    auto user = m_nodes.find(userId);
    return user != m_nodes.end() && user->remove(id) > 0;
}

void NotesVault::clear(int userId)
{
    m_records.remove(userId);
    m_nodes.remove(userId);
}

} // namespace TestSupport
