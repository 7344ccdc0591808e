#pragma once

#include "DownloadManager.h"
#include "FileItemModel.h"
#include "ZKWidget.h"

#include <QJsonObject>
#include <QMap>
#include <QMultiHash>

class QLabel;
class QLineEdit;
class QListWidgetItem;
class ZKListWidget;

namespace QuorvelSettings {
class Settings;
}

namespace FileSystem {

class FileItemWidget;

// The stored-files page of the Files section: one kind of the user's stored
// files at a time, a name filter, saving through its download queue, opening
// the saved file and deletion with confirmation. It sends nothing itself:
// requests leave as signals, answers come in through slots (the section
// wires both to the server link).
class FilesWidget : public ZKWidget
{
    Q_OBJECT

public:
    // Null members take the process-wide instances.
    struct Services
    {
        QuorvelSettings::Settings *settings = nullptr;
        DownloadManager::Services download;
    };

    explicit FilesWidget(QWidget *parent = nullptr);
    FilesWidget(const Services &services, QWidget *parent = nullptr);

    TypeFile currentType() const { return m_currentType; }
    DownloadManager *downloadManager() const { return m_queue; }
    ZKListWidget *list() const { return m_files; }
    QLineEdit *searchField() const { return m_search; }
    QString headerText() const;
    QString captionText() const;
    QMap<int, FileItemPtr> records() const { return m_records; }
    // The rows of the list in order, hidden ones included.
    QList<FileItemWidget *> rows() const;

    FileItemPtr createNewModel(const QJsonObject &json);
    FileItemWidget *createNewItemWgt(FileItemPtr model);
    void addItem(FileItemWidget *row);

public Q_SLOTS:
    void init();
    void setData(QJsonObject *json);
    void showListType(FileSystem::TypeFile type);
    void searchFile(const QString &fileName);
    void clear();
    void tryDownloadFile(QListWidgetItem *item);
    void itemContextMenu(QListWidgetItem *item, const QPoint &pos);
    void getFilePath(int fileId);
    void openFile(const QString &filePath);
    void errorMsg(const QString &title, const QString &message);
    void tryDeteleFile(FileItemPtr model);
    void deleteFile(QJsonObject *json);
    void tryGetContact(int contactID, int fileID);
    void setContactData(QJsonObject *json);

Q_SIGNALS:
    void getFilesList();
    void deleteFileFromServer(int fileID);
    void getContactFromServer(int contactID);
    void newWatchedWidget(QWidget *widget);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    Services m_services;
    QMap<int, FileItemPtr> m_records;
    QMultiHash<int, int> m_pendingContacts;
    TypeFile m_currentType = NoType;
    DownloadManager *m_queue = nullptr;
    QLabel *m_header = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_user = nullptr;
    ZKListWidget *m_files = nullptr;
};

} // namespace FileSystem
