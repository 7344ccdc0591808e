#pragma once

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace TestSupport {

// The notes vaults of every user, opaque to the server: folder records are
// texts stored under texts, per-node records are the node JSON the client
// sent, with the server's id and version. Nothing here is ever decrypted.
class NotesVault
{
public:
    struct NodeRecord
    {
        int id = 0;
        int parentId = 0;
        int version = 1;
        QString key;
        int keyVersion = 0;
        QString displayInfo;
        QString value;
    };

    // Folder records.
    QString record(int userId, const QString &key) const { return m_records.value(userId).value(key); }
    bool hasRecord(int userId, const QString &key) const { return m_records.value(userId).contains(key); }
    void storeRecords(int userId, const QMap<QString, QString> &entries);
    // The hook for tests: every folder record of the user, key to value.
    QMap<QString, QString> records(int userId) const { return m_records.value(userId); }

    // Per-node records; ids are server-wide and start at 1.
    int addNode(int userId, NodeRecord node);
    NodeRecord *node(int userId, int id);
    bool removeNode(int userId, int id);
    QList<NodeRecord> nodes(int userId) const { return m_nodes.value(userId).values(); }

    void clear(int userId);

private:
    QHash<int, QMap<QString, QString>> m_records;
    QHash<int, QMap<int, NodeRecord>> m_nodes;
    int m_nextId = 1;
};

} // namespace TestSupport
