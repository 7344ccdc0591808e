#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class InstallLog;

// Written by the install step before it replaces the first file, rewritten
// once every file is in place, removed when the install is over. Whoever
// finds it later (the client at its next start, or the next install) knows
// from it how to make the installation whole again:
//  - "replacing": not every file is known to be in place: every file goes
//    back to its backup, files that were new are removed, and so are the
//    folders the install made;
//  - "committed": every new file is in place: only the backups and the
//    journal are left to remove.
struct InstallJournal
{
    enum class Phase { Replacing, Committed };

    struct Entry
    {
        QString path; // relative to the installation root
        bool hadOriginal = false; // a file was there before: its backup restores it
    };

    QString version;
    Phase phase = Phase::Replacing;
    QList<Entry> files;
    QStringList createdFolders; // relative, parents first

    [[nodiscard]] bool write(const QString &path, QString *error = nullptr) const;
    [[nodiscard]] static bool read(const QString &path, InstallJournal *journal, QString *error = nullptr);

    // Whether every path the journal names is one the install step itself
    // could have written for the application in applicationDir: inside its
    // own folders, under root, reached without a link. A journal found on
    // disk is acted on only when it is.
    [[nodiscard]] bool staysInside(const QString &applicationDir, const QString &root, QString *error) const;

    // Puts every file back as it was before the install; false when a file
    // could not be put back (the journal must then stay). Safe to repeat
    // after an interruption. restored: how many files were put back or removed.
    bool rollBack(const QString &root, InstallLog &log, int *restored = nullptr) const;
    // Removes what a finished install leaves beside the files.
    void dropBackups(const QString &root) const;
};
