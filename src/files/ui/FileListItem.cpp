/*
 * Answers the accessible text and description roles from the row widget set on the item; other
 * roles, and items without such a row, get the stored item data.
 */
#include "FileListItem.h"

#include "FileItemWidget.h"

#include <QListWidget>

namespace FileSystem {

QVariant FileListItem::data(int role) const
{
    if (role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole) {
        const auto *row = listWidget()
            ? qobject_cast<const FileItemWidget *>(listWidget()->itemWidget(const_cast<FileListItem *>(this)))
            : nullptr;
        if (row)
            return role == Qt::AccessibleTextRole ? row->spokenName() : row->spokenDetails();
    }
    return QListWidgetItem::data(role);
}

} // namespace FileSystem
