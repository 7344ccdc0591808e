/*
 * Presents a folder's children to views through a row list of its own, filled by the constructor
 * and by select(). Later changes to the folder do not reach the rows by themselves: the caller
 * reports them, either in one call such as appendNode() or removeNode(), or with a begin and end
 * pair around the change. A pair must be completed before another row change starts, because the
 * Qt model notification stays open in between.
 */
#include "NodeModel.h"

#include "notes_logging.h"

namespace logic::note {

NodeModel::NodeModel(Folder *folder, QObject *parent)
    : QAbstractListModel(parent)
    , m_folder(folder)
{
    if (folder) {
        for (Node *child : folder->children())
            m_rows.append(child);
    }
}

int NodeModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

Node *NodeModel::nodeAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).data() : nullptr;
}

int NodeModel::rowOf(const Node *node) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row) == node)
            return row;
    }
    return -1;
}

QVariant NodeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.column() != 0)
        return QVariant();
    Node *node = nodeAt(index.row());
    if (!node)
        return QVariant();
    switch (role) {
    case NameRole:
        return node->name();
    case SmallIconRole:
        return node->smallIcon();
    case BigIconRole:
        return node->bigIcon();
    case PageRole:
        return node->qmlPage();
    case IsFolderRole:
        return node->isFolder();
    case NodeRole:
        return QVariant::fromValue(node);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> NodeModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(SmallIconRole, "smallIcon");
    names.insert(BigIconRole, "bigIcon");
    names.insert(PageRole, "page");
    names.insert(IsFolderRole, "isFolder");
    names.insert(NodeRole, "node");
    return names;
}

void NodeModel::select(Folder *folder)
{
    // Vault names are private: the log names the folder by id and size only.
    qCInfo(noteModelLogger) << "select" << (folder ? folder->id() : -2) << "with"
                            << (folder ? folder->count() : 0) << "rows";
    beginResetModel();
    m_folder = folder;
    m_rows.clear();
    if (folder) {
        for (Node *child : folder->children())
            m_rows.append(child);
    }
    // Emitted inside the reset, when folder and rows are already the new ones but views have not
    // been told to reread the model.
    emit currentFolderChanged(folder);
    emit isRootChanged(isRoot());
    endResetModel();
}

void NodeModel::insertRow(int row, Node *node)
{
    // With 3 rows, 7 becomes 3 and -1 becomes 0, so the range announced to Qt fits the list.
    row = qBound(0, row, m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, node);
    endInsertRows();
}

void NodeModel::append(int row)
{
    if (!m_folder || row < 0 || row > m_rows.size())
        return;
    // The number serves both as position in the folder and as model row, which fits only while
    // both agree up to that point; appendNode() works without this condition.
    Node *node = m_folder->value(row);
    if (node && rowOf(node) < 0)
        insertRow(row, node);
}

void NodeModel::remove(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void NodeModel::change(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const QModelIndex changed = index(row, 0);
    // An empty role list tells views that all roles may have changed.
    emit dataChanged(changed, changed, {});
}

void NodeModel::appendNode(Node *node)
{
    if (!m_folder || !node || rowOf(node) >= 0)
        return;
    const int position = m_folder->indexOf(node);
    if (position < 0)
        return;
    // Right after the nearest row that comes before it in the folder.
    int row = 0;
    // With folder A, B, C, D and rows A, D, adding C tries B, which is not shown, then finds A at
    // row 0 and inserts at 1, giving A, C, D. If no earlier sibling is shown, the node goes to row
    // 0.
    for (int i = position - 1; i >= 0; --i) {
        const int before = rowOf(m_folder->value(i));
        if (before >= 0) {
            row = before + 1;
            break;
        }
    }
    insertRow(row, node);
}

void NodeModel::removeNode(Node *node)
{
    // For a node that is not shown rowOf() gives -1, which remove() ignores.
    remove(rowOf(node));
}

void NodeModel::changeNode(Node *node)
{
    change(rowOf(node));
}

// Opens the insertion and adds the row at once; endAppend() only closes the notification and
// ignores its argument.
void NodeModel::beginAppend(Node *node)
{
    const int row = m_rows.size();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(node);
}

void NodeModel::endAppend(Node *)
{
    endInsertRows();
}

void NodeModel::beginRemove(Node *node)
{
    // The row is remembered because endRemove() does not look at its node again. The rows must not
    // shift in between, or the wrong one would go. A value of -1 means the node is not shown, and
    // endRemove() then does nothing.
    m_pendingRemoval = rowOf(node);
    if (m_pendingRemoval >= 0)
        beginRemoveRows(QModelIndex(), m_pendingRemoval, m_pendingRemoval);
}

void NodeModel::endRemove(Node *)
{
    if (m_pendingRemoval < 0)
        return;
    m_rows.removeAt(m_pendingRemoval);
    m_pendingRemoval = -1;
    endRemoveRows();
}

} // namespace logic::note

#include "moc_NodeModel.cpp"
