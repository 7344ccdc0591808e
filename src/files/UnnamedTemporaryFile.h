#pragma once

#include <QTemporaryFile>

// A temporary file without a name in the file system where the platform
// allows it (Linux: an O_TMPFILE or unlinked file), so that what it holds
// goes with the process even when the process crashes. fileName() then names
// the open file through /proc ("/proc/self/fd/<n>"): other code can open and
// copy it by that path while this object keeps it open. Where the platform
// has no such path the file keeps its ordinary temporary name.
class UnnamedTemporaryFile : public QTemporaryFile
{
    Q_OBJECT

public:
    explicit UnnamedTemporaryFile(QObject *parent = nullptr);

    // Opens read-write; false when no file could be made.
    [[nodiscard]] bool openUnnamed();
    // True while the file has no name in the file system.
    bool isUnnamed() const { return !m_openPath.isEmpty(); }
    QString fileName() const override;

private:
    QString m_openPath;
};
