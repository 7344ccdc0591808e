#pragma once

#include "FileItemModel.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class QObject;
class QWidget;
class ZKListWidget;

namespace FileSystem {

class DownloadManager;
class FileItemWidget;

// What the stored-files page and the conversation file lists do alike with
// their records and rows: save to a chosen path, offer to open the saved
// file, confirm and apply deletions. Every box and dialog goes through the
// prompt seam.
class StoredFileActions
{
    Q_DECLARE_TR_FUNCTIONS(FileSystem::StoredFileActions)

public:
    StoredFileActions() = delete;

    // Only the base name of a name from the server: no folders, never empty,
    // "." or "..".
    static QString safeFileName(const QString &storedName);
    // The user's download folder (the home folder when there is none) and the safe name.
    static QString proposedPath(const QString &storedName);
    // The chosen path with the stored name's suffix appended when it has none.
    static QString withStoredSuffix(const QString &chosenPath, const QString &storedName);

    // Asks for the target (our own dialog, accept button acceptLabel, when
    // nonNative), appends the suffix, asks before replacing a file the
    // appended name hits, and queues the download. A cancel ends the
    // record's waiting state (downoadFinish).
    static void saveToChosenPath(QWidget *parent, FileItemPtr record, DownloadManager *queue, bool nonNative,
                                 const QString &acceptLabel, std::function<void(QWidget *)> announce = {});
    // The question after a save: "yes" opens the file with the system's
    // application; both buttons are in the no role, the click decides.
    static void offerToOpen(QWidget *parent, const QString &no, const QString &yes, const QString &filePath);

    // Refuses while the queue downloads the file; otherwise asks and calls
    // send(file id) on "yes".
    static void confirmDelete(QWidget *parent, DownloadManager *queue, const FileItemPtr &record,
                              std::function<void(int)> send);
    // A deletion answer: "ok" hides the first row of that file and gives its
    // id; anything else shows the failure and gives -1.
    static int applyDeleteAnswer(QWidget *parent, ZKListWidget *list, const QJsonObject &answer);

    static QList<FileItemWidget *> rows(const ZKListWidget *list);
    // Adds the rows at the end of the list in this order; a row for which
    // hidden() says so starts hidden. Every item goes in before any row
    // widget: each item inserted into a view that already holds row widgets
    // lays the whole list out and places every widget again.
    static void appendRows(ZKListWidget *list, const QList<FileItemWidget *> &rows,
                           const std::function<bool(const FileItemWidget *)> &hidden = {});
    static void clearRows(ZKListWidget *list);
    // Fills the rows of these files again from the contact store.
    static void refreshRows(const ZKListWidget *list, const QList<int> &fileIds);
};

} // namespace FileSystem
