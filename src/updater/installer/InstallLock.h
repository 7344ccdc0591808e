#pragma once

#include <QString>

// Keeps two installs (or an install and the client's recovery at start) from
// working on one installation at the same time. An advisory lock on a file
// of the download folder; the system releases it when its holder dies, so a
// killed install never leaves it held.
class InstallLock
{
public:
    explicit InstallLock(const QString &path);
    ~InstallLock();
    InstallLock(const InstallLock &) = delete;
    InstallLock &operator=(const InstallLock &) = delete;

    // Waits up to timeoutMs for the lock; the folder of the file must exist.
    [[nodiscard]] bool acquire(int timeoutMs);
    // Releases the lock and removes its file.
    void releaseAndRemove();

private:
    QString m_path;
    int m_fd = -1;
};
