#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTemporaryFile>

// The voice of a record that works on its own (a file transfer, a
// self-destruct countdown). The record owns it; the history view connects it
// when the record reaches the model, so what the record has to say reaches the
// conversation pane whether or not a row widget shows the record. Rows listen
// to `changed` to redraw.
class RecordRelay : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The history view that connected this relay (connected once).
    QPointer<QObject> adopter;

Q_SIGNALS:
    // The record's state shown by its row changed (progress, count).
    void changed();
    // A transfer's progress to show, 0 to 100.
    void progress(int percent);
    void fileDownloadCompleted(const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile);
    // A picture downloaded to be looked at (its row was activated), not saved.
    void pictureDownloaded(const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile);
    void uploadComplete(const QJsonObject &data, int fileUploadMsgId);
    // Emitted from a queued call, never from inside the countdown's own tick.
    void requestInModelDestruction(int messageId);
};
