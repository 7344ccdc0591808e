#pragma once

#include "FileItemModel.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class ZKElidedLabel;
class ZKQuorvelProgressBar;

namespace FileSystem {

// One row of a list of stored files: name, extension on the file picture,
// date, size, the other party and the group chat, and a round progress
// indicator in place of the picture while the file downloads. Keeps its
// record alive; the owning list decides what delete and download mean.
class FileItemWidget : public QWidget
{
    Q_OBJECT

public:
    // Names are read from the record's contact store.
    explicit FileItemWidget(FileSystem::FileItemPtr model, QWidget *parent = nullptr);

    FileItemPtr model() const { return m_model; }
    bool isDownloading() const { return m_downloading; }

    // The rows' style sheet; the owning list applies it once for all its rows.
    static QString styleSheetText();

    void initUi();
    void initIcon(const QString &name);
    QMenu *contextMenu() const;

    // For tests and layouts: the labels by what they show.
    QString iconText() const;
    QString dateText() const;
    QString sizeText() const;
    QString userText() const;
    QString chatText() const;
    bool userShown() const;
    bool chatShown() const;
    bool progressShown() const;
    int progressValue() const;

public Q_SLOTS:
    void startDownload();
    void continueDownload();
    void setLoadProgress(qint64 progress);
    void downoadFinish();
    void fileMenuItemClicked(QAction *action);

Q_SIGNALS:
    void itemDoubleClicked();
    void sgFileDelete(FileItemPtr model);

protected:
    void changeEvent(QEvent *event) override;

private:
    FileItemPtr m_model;
    bool m_downloading = false;
    QMenu *m_menu = nullptr;
    ZKQuorvelProgressBar *m_load = nullptr;
    QLabel *m_icon = nullptr;
    ZKElidedLabel *m_fileName = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_size = nullptr;
    QLabel *m_userName = nullptr;
    QLabel *m_chatName = nullptr;
};

} // namespace FileSystem
