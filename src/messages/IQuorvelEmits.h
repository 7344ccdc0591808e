#pragma once

#include <QJsonObject>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryFile>

// What a history row can ask of its conversation. Every widget on the way from
// a row to the conversation pane (the row, its bubble block, the contents
// widget and the history view) implements it with Qt signals of exactly these
// signatures; QuorvelEmitsRelay.h wires one to the next.
class IQuorvelEmits
{
public:
    virtual ~IQuorvelEmits() = default;

    virtual void requestGk() = 0;
    virtual void sendGk(int userId) = 0;
    virtual void subscribeAccepted() = 0;
    virtual void subscribeCanceled() = 0;
    virtual void showSdMessage(int messageId) = 0;
    virtual void requestInModelDestruction(int messageId) = 0;
    virtual void requestDestruction(int messageId) = 0;
    virtual void saveToFavorites(const QString &text) = 0;
    virtual void updateLayout() = 0;
    virtual void fileDownloadCompleted(const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile) = 0;
    virtual void uploadComplete(const QJsonObject &data, int fileUploadMsgId) = 0;
    virtual void reply(const QString &text) = 0;
    virtual void openQuoted(int messageId) = 0;
    virtual void forward(int messageId) = 0;
};
