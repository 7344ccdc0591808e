#pragma once

#include "FileItemModel.h"

#include <QWidget>

class QAction;
class QMenu;
class ZKQuorvelProgressBar;

namespace FileSystem {

// One row of a list of stored files: name, extension on the file picture,
// date, size, the other party and the group chat, and a round progress
// indicator in place of the picture while the file downloads, and a line
// in place of date and size when the last download failed. Keeps its
// record alive; the owning list decides what delete and download mean.
//
// The row paints its texts itself instead of holding a label for each: a
// list holds thousands of rows, and every child widget is created, styled
// and laid out with it. Its look follows the dynamic property "selection".
class FileItemWidget : public QWidget
{
    Q_OBJECT

public:
    // Names are read from the record's contact store.
    explicit FileItemWidget(FileSystem::FileItemPtr model, QWidget *parent = nullptr);

    FileItemPtr model() const { return m_model; }
    bool isDownloading() const { return m_downloading; }

    QSize sizeHint() const override;

    void initUi();
    void initIcon(const QString &name);
    QMenu *contextMenu() const;

    // For tests: the texts by what they show.
    QString iconText() const;
    QString dateText() const;
    QString sizeText() const;
    QString userText() const;
    QString chatText() const;
    bool userShown() const;
    bool chatShown() const;
    bool progressShown() const;
    int progressValue() const;
    // The text in place of date and size after a failed download; empty otherwise.
    QString failureText() const;
    // What assistive tools say of the row: the name with the download's
    // state, and the details line by line as painted.
    QString spokenName() const;
    QString spokenDetails() const;

public Q_SLOTS:
    void startDownload();
    void continueDownload();
    void setLoadProgress(qint64 progress);
    void downoadFinish();
    void downloadFailed();
    void fileMenuItemClicked(QAction *action);

Q_SIGNALS:
    void itemDoubleClicked();
    void sgFileDelete(FileItemPtr model);

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ZKQuorvelProgressBar *progressBar();
    bool selected() const;
    void applyProgressColours();
    // Tells assistive tools the row's texts changed.
    void tellChanged();
    int namesWidth() const;
    QRect pictureRect() const;

    FileItemPtr m_model;
    bool m_downloading = false;
    bool m_failed = false;
    mutable QMenu *m_menu = nullptr;
    ZKQuorvelProgressBar *m_load = nullptr;
    bool m_iconShown = true;
    QString m_iconText;
    QString m_fileName;
    QString m_date;
    QString m_size;
    QString m_userName;
    QString m_chatName;
    bool m_userShown = true;
    bool m_chatShown = true;
};

} // namespace FileSystem
