#pragma once

#include <QString>
#include <QStringList>

// Replaces the installation's files with the downloaded ones: every regular
// file under the source folder goes to the same relative path under the
// target folder, each file replaced atomically; any failure puts every file
// back as it was.
class InstallJob
{
public:
    InstallJob(const QString &sourceDir, const QString &targetDir);

    // Copies everything; on failure rolls back and returns false.
    bool run();

    // One line per step, for "log_upd.log".
    QStringList log() const { return m_log; }

private:
    struct Done
    {
        QString target;
        QString backup; // empty when the file did not exist before
    };

    bool collect(QStringList *relativePaths);
    bool installOne(const QString &relative);
    bool targetPathIsSafe(const QString &relative) const;
    void rollback();
    void dropBackups();

    QString m_source;
    QString m_target;
    QList<Done> m_done;
    QStringList m_createdDirs;
    QStringList m_log;
};
