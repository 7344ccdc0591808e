// The dialog pane's files: the file button, drops, the announcement of a
// finished upload, the server's file message and the saving of downloads.

#include "UserMessageWidget.h"

#include "ChatModel.h"
#include "ChatView.h"
#include "ContactList.h"
#include "ConversationFiles.h"
#include "JsonAdapter.h"
#include "UserFileMessage.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "dialog_logging.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonObject>
#include <QPixmap>

#include <stdexcept>

// Wires the dialog pane to its ConversationFiles, which must exist before any other method here
// runs, since they all reach through m_transfer. Picked, dropped and forwarded paths go into it,
// and its uploadAnnounced signal leaves as newSendFile with the key version. The write gate
// decides per path whether a file may go now. In the other direction, the server's file message
// becomes a record, is settled with the transfer and joins the live rows unless the model already
// holds its id.
void UserMessageWidget::connectFiles()
{
    m_transfer = new ConversationFiles(
        this, m_user, m_view, m_model, m_parameters, nullptr, {tr("Выберете файл для загрузки"), tr("No")},
        [this](const QString &path) -> BaseMessage * {
            // Without a contact there is no row to build, so the factory may return null.
            if (!m_user)
                return nullptr;
            ZK_User *me = m_contacts->ownRecord();
            return new UserFileMessage(m_user, QDateTime::currentDateTime(), m_isFavorites, m_myId,
                                       me ? me->name() : QString(), path, QPixmap());
        });
    // A file goes under a key version the client may write under, like a text.
    m_transfer->setWriteGate([this](const QString &path) {
        if (!m_user)
            return false;
        // False means "not now": the path is kept in the waiter and goes through send() again once
        // the client has its own key. Ready also pins the version on the contact before the file
        // goes.
        switch (m_crypt->writeKeyState(m_user)) {
        case ZK_Crypt::WriteKeyState::Ready:
            m_user->setWriteVersion(m_crypt->writeKey(m_user).version);
            return true;
        case ZK_Crypt::WriteKeyState::NoKeys:
            return true; // the row says it has no key
        case ZK_Crypt::WriteKeyState::MakeOwn:
        case ZK_Crypt::WriteKeyState::NotOwner:
            break;
        }
        // The key arrives later, when the transfer may be gone, so the waiter holds a guarded
        // pointer.
        QPointer<ConversationFiles> transfer(m_transfer);
        makeOwnKeyThen(m_user, [transfer, path] {
            if (transfer)
                transfer->send(path);
        });
        return false;
    });
    connect(m_transfer, &ConversationFiles::uploadAnnounced, this,
            [this](const QJsonObject &answer, int keyVersion) {
                if (m_user)
                    emit newSendFile(m_peerId, answer, keyVersion);
            });
    connect(m_transfer, &ConversationFiles::newWatchedWidget, this, &UserMessageWidget::newWatchedWidget);
    connect(m_view, &ChatView::uploadComplete, this, &UserMessageWidget::fileUploadComplete);
    connect(m_view, &ChatView::fileDownloadCompleted, this, &UserMessageWidget::fileDownloadCompleted);
}

void UserMessageWidget::fileUploadComplete(const QJsonObject &obj, int fileUploadMsgId)
{
    if (m_user)
        m_transfer->uploadCompleted(obj, fileUploadMsgId);
}

void UserMessageWidget::fileDownloadCompleted(const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile)
{
    m_transfer->saveDownloaded(fileName, std::move(tmpFile));
}

void UserMessageWidget::sendFile()
{
    m_transfer->chooseAndSend();
}

void UserMessageWidget::sendLocalFile(const QString &path)
{
    // The path waits in the closure until the key notice lets it through, so dropped files pass
    // the same question as texts do.
    afterKeyNotice([this, path] { m_transfer->send(path); });
}

void UserMessageWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers no drop to a widget that has not accepted the drag.
    if (ConversationFiles::acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
}

void UserMessageWidget::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (m_user && m_user->authType() == CLDeclarations::Authed)
        m_transfer->sendDropped(data, [this](const QString &path) { sendLocalFile(path); });
    event->acceptProposedAction();
    event->accept();
}

void UserMessageWidget::fileReceive(QJsonObject *json, bool markreaded)
{
    if (!json || !m_user)
        return;
    BaseMessage *record = nullptr;
    try {
        record = m_adapter->getMessage(json);
    } catch (const std::exception &error) {
        qCWarning(lcUserWidget) << "a file message of dialog" << m_peerId << "dropped:" << error.what();
    }
    if (!record) {
        // No row comes of it, but the read marks already due still leave.
        if (markreaded)
            markUnread();
        return;
    }
    m_transfer->settle(record);
    // Our own file announced again after a lost link: the server answers
    // with the message the catch-up may have shown already.
    if (m_model->contains(record->id())) {
        // The record was made by the adapter and no row has taken it, so it is freed here.
        // addLive() ignores the null that remains, and the read marks below still go out.
        delete record;
        record = nullptr;
    }
    addLive(record);
    if (markreaded)
        markUnread();
}
