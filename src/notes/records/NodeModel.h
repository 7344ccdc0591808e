#pragma once

#include "Folder.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

namespace logic::note {

// The list of the folder on show. The rows are a snapshot of the folder's
// children taken by select() and changed only by append(), remove() and
// change(), so the row count never moves without the model's signals, even
// while the tree already holds changes the server has not confirmed. A row
// whose node is gone answers invalid values.
class NodeModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(logic::note::Folder *currentFolder READ folder NOTIFY currentFolderChanged)
    Q_PROPERTY(bool isRoot READ isRoot NOTIFY isRootChanged)

public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        SmallIconRole,
        BigIconRole,
        PageRole,
        IsFolderRole,
        NodeRole,
    };

    NodeModel(Folder *folder, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Folder *folder() const { return m_folder; }
    bool isRoot() const { return m_folder && m_folder->id() == 0; }
    Node *nodeAt(int row) const;
    int rowOf(const Node *node) const;

    // Shows the folder: the rows become its children as they are now.
    void select(Folder *folder);
    // The child at that position of the folder on show joins the rows there.
    void append(int row);
    void remove(int row);
    void change(int row);

    // The same, by node: a node that is not a child of the folder on show
    // (append) or not among the rows (remove, change) changes nothing.
    void appendNode(Node *node);
    void removeNode(Node *node);
    void changeNode(Node *node);

public Q_SLOTS:
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void beginAppend(logic::note::Node *node);
    void endAppend(logic::note::Node *node);
    void beginRemove(logic::note::Node *node);
    void endRemove(logic::note::Node *node);
    void beginChange() { }
    void endChange() { }
    void beginMove() { }
    void endMove() { }

Q_SIGNALS:
    void currentFolderChanged(logic::note::Folder *folder);
    void isRootChanged(bool isRoot);

private:
    void insertRow(int row, Node *node);

    QPointer<Folder> m_folder;
    QList<QPointer<Node>> m_rows;
    int m_pendingRemoval = -1;
};

} // namespace logic::note
