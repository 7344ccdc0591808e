#pragma once

#include <QListWidgetItem>

namespace FileSystem {

// The list item under a stored-file row (FileItemWidget, which paints the
// row): it tells assistive tools what the row shows, the file's name with
// the state of its download as the item's name, and the date, size and the
// other party as its description.
class FileListItem : public QListWidgetItem
{
public:
    FileListItem() = default;

    QVariant data(int role) const override;
};

} // namespace FileSystem
