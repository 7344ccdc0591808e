#pragma once

#include <QSharedPointer>

class QTemporaryFile;

namespace FileSystem {

// Deletes a temporary file. On the GUI thread the deletion goes to a worker:
// closing and removing a large file frees its space, which can hold the
// thread for a quarter of a second per GiB on a busy disk. Elsewhere, or
// with no application any more, the file is deleted at once. The file must
// have no parent.
void releaseTemporaryFile(QTemporaryFile *file);

// A shared temporary file (or subclass) that its last holder, on whatever
// thread, lets go of through releaseTemporaryFile.
template<class File> QSharedPointer<File> sharedTemporaryFile(File *file)
{
    return QSharedPointer<File>(file, &releaseTemporaryFile);
}

} // namespace FileSystem
