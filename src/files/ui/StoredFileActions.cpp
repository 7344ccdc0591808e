/*
 * Carries a stored file from its record to the disk and removes its row after a deletion, with
 * static functions that keep no state of their own. Saving cleans the stored name, asks for a
 * path, completes the suffix and ends either in the download queue or in the record's
 * downoadFinish(). Deletion has two halves: confirmDelete() asks and hands the id to the caller's
 * function, and applyDeleteAnswer() later hides the row when the answer arrives. The row functions
 * pair list items with FileItemWidget widgets and skip items that have none.
 */
#include "StoredFileActions.h"

#include "FileListItem.h"

#include "DownloadManager.h"
#include "FileItemWidget.h"
#include "Functions.h"
#include "Json.h"
#include "UserPrompt.h"
#include "ZKListWidget.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

namespace FileSystem {

QString StoredFileActions::safeFileName(const QString &storedName)
{
    // Direction controls would make the name read as another one ("photo<U+202E>gpj.exe" shows as
    // "photoexe.jpg").
    QString name = QuorvelCommon::Functions::withoutDirectionControls(storedName);
    // Both separators count whatever the platform, so "a\b/c.txt" becomes "a/b/c.txt" and then
    // "c.txt". Without a slash lastIndexOf() gives -1 and the whole name stays; a name ending in a
    // slash leaves nothing and falls back to "file".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // Null characters go before the checks below, so a ".." with one hidden between its dots is
    // still caught.
    name.remove(QChar(0));
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("file");
    return name;
}

QString StoredFileActions::proposedPath(const QString &storedName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Without a downloads folder the dialog would open wherever the program was started.
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QStringLiteral("%1/%2").arg(folder, safeFileName(storedName));
}

QString StoredFileActions::withStoredSuffix(const QString &chosenPath, const QString &storedName)
{
    // suffix() is the part after the last dot: for a stored "data.tar.gz" a chosen "copy" becomes
    // "copy.gz", while "copy.txt" stays as typed.
    const QString suffix = QFileInfo(safeFileName(storedName)).suffix();
    if (suffix.isEmpty() || !QFileInfo(chosenPath).suffix().isEmpty())
        return chosenPath;
    return chosenPath + QLatin1Char('.') + suffix;
}

// Each way through the callbacks ends in exactly one of addFile() or downoadFinish(), so the
// record does not stay waiting. Keep that when adding a branch.
void StoredFileActions::saveToChosenPath(QWidget *parent, FileItemPtr record, DownloadManager *queue,
                                         bool nonNative, const QString &acceptLabel,
                                         std::function<void(QWidget *)> announce)
{
    // The answers may come after the queue is gone; the guarded pointer then reads null and the
    // record is released instead of queued.
    QPointer<DownloadManager> guardedQueue(queue);
    UserPrompt::saveFileName(
        parent, tr("Сохранение файла"), proposedPath(record->data.name), nonNative, acceptLabel, queue,
        [parent, record, guardedQueue](const QString &chosen) {
            if (chosen.isEmpty() || !guardedQueue) {
                record->downoadFinish();
                return;
            }
            const QString target = withStoredSuffix(chosen, record->data.name);
            // The dialog asked about the name the user typed, not this one.
            if (target != chosen && QFileInfo::exists(target)) {
                UserPrompt::question(
                    parent, QMessageBox::Question, tr("Файл уже существует"),
                    tr("Файл %1 уже существует. Заменить его?").arg(QDir::toNativeSeparators(target)),
                    {{tr("Да"), QMessageBox::YesRole}, {tr("Нет"), QMessageBox::NoRole}}, guardedQueue,
                    [record, guardedQueue, target](int clicked) {
                        // The value is the index in the button list, so 0 is the replacing button
                        // and any other value counts as a refusal. The queue is checked again
                        // because it may have gone while the question was open.
                        if (clicked == 0 && guardedQueue)
                            guardedQueue->addFile(target, record);
                        else
                            record->downoadFinish();
                    });
                return;
            }
            guardedQueue->addFile(target, record);
        },
        std::move(announce));
}

void StoredFileActions::offerToOpen(QWidget *parent, const QString &no, const QString &yes,
                                    const QString &filePath)
{
    UserPrompt::question(parent, QMessageBox::Question, tr("Загрузка файла завершена"),
                         tr("Открыть файл сейчас?"), {{no, QMessageBox::NoRole}, {yes, QMessageBox::NoRole}},
                         parent, [filePath](int clicked) {
                             // Index 1 is the second button, yes; swapping the two buttons above
                             // would turn the answer round.
                             if (clicked == 1)
                                 QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
                         });
}

// A null record is ignored, but the queue must not be null. The id is copied before the question,
// so the answer does not depend on the record.
void StoredFileActions::confirmDelete(QWidget *parent, DownloadManager *queue, const FileItemPtr &record,
                                      std::function<void(int)> send)
{
    if (!record)
        return;
    if (queue->contains(record->data.fileKey)) {
        UserPrompt::warning(parent, tr("Файл загружается"), tr("Дождитесь загрузки файла."));
        return;
    }
    const int fileId = record->data.fileId;
    UserPrompt::question(parent, QMessageBox::Question, tr("Подтверждение действий"),
                         tr("Вы уверены что хотите удалить этот файл?\nДанное действие необратимо."),
                         {{tr("Да"), QMessageBox::YesRole}, {tr("Нет"), QMessageBox::NoRole}}, parent,
                         [send, fileId](int clicked) {
                             if (clicked == 0 && send)
                                 send(fileId);
                         });
}

// The id is returned even when no row matches it, so the caller can still drop its own record of
// the file.
int StoredFileActions::applyDeleteAnswer(QWidget *parent, ZKListWidget *list, const QJsonObject &answer)
{
    if (QuorvelCommon::Json::toString(answer.value("status")) != QLatin1String("ok")) {
        UserPrompt::warning(
            parent, tr("Ошибка удаления файла"),
            tr("Во время удаления файла произошла ошибка.\nПожалуйста, повторите попытку позже."));
        return -1;
    }
    const int fileId = QuorvelCommon::Json::toIdOrZero(answer.value("file_id"));
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        auto *row = qobject_cast<FileItemWidget *>(list->itemWidget(item));
        if (row && row->model()->data.fileId == fileId) {
            // The keyboard on the row that goes moves to the next row shown
            // (the one before at the end): a hidden row has no name to say.
            QListWidgetItem *next = nullptr;
            // The successor is chosen before the row is hidden. With rows A, B (hidden) and C,
            // deleting the current A selects C; deleting C afterwards finds nothing shown and
            // leaves the selection alone.
            if (list->currentItem() == item) {
                for (int j = i + 1; j < list->count() && !next; ++j)
                    next = list->item(j)->isHidden() ? nullptr : list->item(j);
                for (int j = i - 1; j >= 0 && !next; --j)
                    next = list->item(j)->isHidden() ? nullptr : list->item(j);
            }
            // The item stays in the list, hidden and without its widget, so count() still includes
            // it while rows() no longer reports it.
            item->setHidden(true);
            list->removeItemWidget(item);
            if (next)
                list->setCurrentItem(next);
            break;
        }
    }
    return fileId;
}

QList<FileItemWidget *> StoredFileActions::rows(const ZKListWidget *list)
{
    QList<FileItemWidget *> result;
    for (int i = 0; i < list->count(); ++i) {
        if (auto *row = qobject_cast<FileItemWidget *>(list->itemWidget(list->item(i))))
            result.append(row);
    }
    return result;
}

void StoredFileActions::appendRows(ZKListWidget *list, const QList<FileItemWidget *> &rows,
                                   const std::function<bool(const FileItemWidget *)> &hidden)
{
    if (rows.isEmpty())
        return;
    list->setUpdatesEnabled(false);
    // The new items start at the old count: with 3 items present, two rows get items 3 and 4, and
    // the second loop finds them by that offset.
    const int first = list->count();
    for (FileItemWidget *row : rows) {
        auto *item = new FileListItem;
        item->setSizeHint(row->sizeHint());
        list->addItem(item);
        if (hidden && hidden(row))
            item->setHidden(true);
    }
    for (int i = 0; i < rows.size(); ++i)
        list->setItemWidget(list->item(first + i), rows.at(i));
    list->setUpdatesEnabled(true);
}

void StoredFileActions::clearRows(ZKListWidget *list)
{
    list->setUpdatesEnabled(false);
    // The widgets first, then every item at once: taking the items one by one
    // walks all remaining row widgets for each of them.
    const QList<FileItemWidget *> widgets = rows(list);
    // The widgets are deleted at once, not later, so pointers obtained from rows() are dangling
    // after this call.
    qDeleteAll(widgets);
    list->clear();
    list->setUpdatesEnabled(true);
}

void StoredFileActions::refreshRows(const ZKListWidget *list, const QList<int> &fileIds)
{
    for (FileItemWidget *row : rows(list)) {
        if (fileIds.contains(row->model()->data.fileId))
            row->initUi();
    }
}

} // namespace FileSystem
