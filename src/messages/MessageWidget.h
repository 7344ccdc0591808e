#pragma once

#include "IQuorvelEmits.h"

#include <QWidget>

// Base of every history row that has buttons or a menu: a plain widget whose
// style sheet may give it a background, plus the row signals.
class MessageWidget : public QWidget, public IQuorvelEmits
{
    Q_OBJECT

public:
    explicit MessageWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

Q_SIGNALS:
    void requestGk();
    void sendGk(int userId);
    void subscribeAccepted();
    void subscribeCanceled();
    void showSdMessage(int messageId);
    void requestInModelDestruction(int messageId);
    void requestDestruction(int messageId);
    void saveToFavorites(const QString &text);
    void updateLayout();
    void fileDownloadCompleted(const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile);
    void uploadComplete(const QJsonObject &data, int fileUploadMsgId);
    void reply(const QString &text);
    // The quote of the reply of that id was activated: its answered message is wanted.
    void openQuoted(int messageId);
    // The message of that id is to be forwarded to other conversations.
    void forward(int messageId);

protected:
    void paintEvent(QPaintEvent *event) override;
};
