#pragma once

#include "UpdateList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class InstallLog;
struct InstallJournal;
struct UpdateManifest;

// Installs the downloaded update of one application folder: every file the
// manifest names goes from the download folder to the same path under the
// installation root. Nothing is replaced unless the version list kept with
// the downloads carries a valid signed statement for this target, newer than
// the installed version and the one the user confirmed, every file is one
// the list names, every path lies in the application's own tree and is
// reached without a link. Each file is checked against the list's digest as
// it is copied (the manifest's own digests count for nothing). A journal written before the
// first replacement lets an interrupted install be rolled back (or finished)
// later; a failure rolls back at once. The install counts only once its
// version is recorded (InstalledVersion): when that fails, it is rolled back.
class InstallJob
{
public:
    // Called after each step with its name ("journal", "backup 1",
    // "replace 1", ..., "commit", "recorded", "installed"); tests stop the
    // process there.
    using StepHook = std::function<void(const QString &step)>;

    InstallJob(const QString &applicationDir, InstallLog &log);

    // The PEM public key the statement must be signed with; the key this
    // program was built with unless set.
    void setSigningKey(const QByteArray &pem) { m_signingKey = pem; }

    void setStepHook(StepHook hook) { m_hook = std::move(hook); }

    // Installs the version the user confirmed for the update target;
    // false (and nothing changed) on any failure.
    [[nodiscard]] bool run(const QString &confirmedVersion, const QString &target);

private:
    struct Planned
    {
        QString path; // relative to the root
        QString source;
        QString target;
        UpdateListEntry listed;
        bool hadOriginal = false;
    };

    bool plan(const UpdateManifest &manifest, const QList<UpdateListEntry> &listed, QList<Planned> *planned,
              QStringList *createdFolders);
    bool installOne(const Planned &file, int number);
    void step(const QString &name);

    QString m_applicationDir;
    QString m_root;
    QString m_temp;
    QByteArray m_signingKey;
    InstallLog &m_log;
    StepHook m_hook;
};
