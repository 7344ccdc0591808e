#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class InstallLog;
struct InstallJournal;
struct UpdateManifest;

// Installs the downloaded update of one application folder: every file the
// manifest names goes from the download folder to the same path under the
// installation root. Nothing is replaced unless every download still matches
// the manifest, the manifest is the version the user confirmed, and every
// path lies in the application's own tree. A journal written before the
// first replacement lets an interrupted install be rolled back (or finished)
// later; a failure rolls back at once.
class InstallJob
{
public:
    // Called after each step with its name ("journal", "backup 1",
    // "replace 1", ..., "commit", "installed"); tests stop the process there.
    using StepHook = std::function<void(const QString &step)>;

    InstallJob(const QString &applicationDir, InstallLog &log);

    void setStepHook(StepHook hook) { m_hook = std::move(hook); }

    // Installs the version the user confirmed; false (and nothing changed)
    // on any failure.
    [[nodiscard]] bool run(const QString &confirmedVersion);

private:
    struct Planned
    {
        QString path; // relative to the root
        QString source;
        QString target;
        bool hadOriginal = false;
    };

    bool plan(const UpdateManifest &manifest, QList<Planned> *planned, QStringList *createdFolders);
    bool targetPathIsSafe(const QString &relative) const;
    bool installOne(const Planned &file, int number);
    void step(const QString &name);

    QString m_applicationDir;
    QString m_root;
    QString m_temp;
    InstallLog &m_log;
    StepHook m_hook;
};
