#pragma once

#include "DownloadManager.h"
#include "FileItemModel.h"

#include <QJsonObject>
#include <QMap>
#include <QMultiHash>
#include <QPointer>
#include <QWidget>

class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QPushButton;
class WSClient;
class ZKListWidget;

namespace QuorvelSettings {
class Settings;
}

namespace FileSystem {
class FileItemWidget;
}

// The files the server stores for one conversation (a dialog or a group
// chat), with a filter, saving through its own download queue, opening the
// saved file and deletion. Talks to the server only through the server link.
//
// A search reply is taken only when it is meant for this list: it names this
// conversation, or it names none while this list is shown and waits for one.
class ChatFilesWidget : public QWidget
{
    Q_OBJECT

public:
    enum ChatType { Dialog = 0, Chat = 1 };
    Q_ENUM(ChatType)

    using FileItemPtr = FileSystem::FileItemPtr;
    using FileItemWidget = FileSystem::FileItemWidget;

    // Null members take the process-wide instances.
    struct Services
    {
        WSClient *client = nullptr;
        QuorvelSettings::Settings *settings = nullptr;
        FileSystem::DownloadManager::Services download;
    };

    ChatFilesWidget(int id, ChatFilesWidget::ChatType type, QWidget *parent = nullptr);
    ChatFilesWidget(int id, ChatFilesWidget::ChatType type, const Services &services,
                    QWidget *parent = nullptr);
    ~ChatFilesWidget() override;

    int conversationId() const { return m_id; }
    ChatType chatType() const { return m_type; }
    // The filter a search sends (also corrects "Дата по" like the search).
    QJsonObject buildFilter();
    FileSystem::DownloadManager *downloadManager() const { return m_queue; }
    ZKListWidget *list() const { return m_files; }
    QList<FileSystem::FileItemWidget *> rows() const;

    FileItemPtr createNewModel(const QJsonObject &json);
    void updateView();

public Q_SLOTS:
    void setData(QJsonObject *json);
    void setContactData(QJsonObject *json);
    void deleteFile(QJsonObject *json);
    void openFile(const QString &filePath);
    void getFilePath(int fileId);
    void tryGetContact(int contactID, int fileID);
    void tryDeteleFile(FileItemPtr model);
    void itemContextMenu(QListWidgetItem *item, const QPoint &pos);
    void clearFilter();
    void addItem(FileItemWidget *itemWgt);
    FileItemWidget *createNewItemWgt(FileItemPtr model);

Q_SIGNALS:
    void clickBack();
    void newWatchedWidget(QWidget *widget);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslate();
    void search();
    void requestFiles(const QJsonObject &filter);
    bool isMine(const QJsonObject &reply) const;

    int m_id = 0;
    ChatType m_type = Dialog;
    Services m_services;
    QPointer<WSClient> m_client;
    QMap<int, FileItemPtr> m_records;
    FileSystem::DownloadManager *m_queue = nullptr;
    QMultiHash<int, int> m_pendingContacts;
    int m_outstanding = 0; // search requests without their reply yet

    QLabel *m_header = nullptr;
    QPushButton *m_goToChat = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_typeLabel = nullptr;
    QLineEdit *m_fileType = nullptr;
    QLabel *m_fromLabel = nullptr;
    QDateTimeEdit *m_dateFrom = nullptr;
    QLabel *m_toLabel = nullptr;
    QDateTimeEdit *m_dateTo = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QLabel *m_sizeFromLabel = nullptr;
    QDoubleSpinBox *m_sizeFrom = nullptr;
    QLabel *m_mb1 = nullptr;
    QLabel *m_sizeToLabel = nullptr;
    QDoubleSpinBox *m_sizeTo = nullptr;
    QLabel *m_mb2 = nullptr;
    QPushButton *m_find = nullptr;
    ZKListWidget *m_files = nullptr;
};
