#pragma once

// alice's dialog pane (with bob) and group-chat pane (chat 100) on the
// process-wide services, signed in to our server and its file service, wired
// to the link as the host and the hub wire them, files included; bob as a
// second client. Both panes are reached through one kind value so that every
// behaviour is checked in both.

#include "../conversations_dialog/DialogRig.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ChatWidget.h"
#include "ConversationFiles.h"
#include "FileService.h"
#include "GroupPaneWiring.h"
#include "PeerCrypto.h"
#include "RecordText.h"
#include "UserFileMessage.h"
#include "UserMessageWidget.h"
#include "ZK_Chat.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QMimeData>
#include <QTemporaryDir>

namespace FilePaneRig {

enum class Kind { Dialog, Group };

constexpr int kAlice = 1;
constexpr int kBob = 2;
constexpr int kChatId = 100;
inline const QByteArray kChatKey(32, '\x5a');

// alice and bob with key pairs, chat 100 of both with key version 1.
inline QJsonObject fixture(int maxFileSize)
{
    QJsonObject base = DialogRig::fixture({{"MAX_FILE_SIZE", maxFileSize}});
    return TestSupport::FixtureEditor(base).withChatKeys(kChatId, {{1, kChatKey}}).fixture();
}

inline QString kindName(Kind kind)
{
    return kind == Kind::Dialog ? QStringLiteral("dialog") : QStringLiteral("group");
}

inline QString sendCommand(Kind kind)
{
    return kind == Kind::Dialog ? QStringLiteral("dialogFileSend") : QStringLiteral("chatFileSend");
}

inline QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

inline QByteArray fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Bytes that differ along the file, so that a shifted or repeated piece shows.
inline QByteArray pattern(qint64 size, int seed = 1)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    quint32 state = 2463534242u + quint32(seed);
    for (int i = 0; i < bytes.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state & 0xFF);
    }
    return bytes;
}

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// alice's two panes on the process-wide link.
class Panes : public QObject
{
public:
    explicit Panes(TestSupport::TestServer &server)
        : m_server(server)
    {
        WSClient *link = WSClient::getInstance();
        ContactList *contacts = ContactList::getInstance();
        dialog = std::make_unique<UserMessageWidget>(contacts->findUserById(kBob));
        dialogWiring
            = std::make_unique<DialogRig::Wiring>(dialog.get(), link, kAlice, [this] { return seen; });
        group = std::make_unique<ChatWidget>(contacts->findChatById(kChatId));
        GroupPaneWiring::wire(group.get(), link, &seen);

        // The host's and the hub's roads for files.
        connect(dialog.get(), &UserMessageWidget::newSendFile, this,
                [this, link](int to, QJsonObject info, int v) {
                    if (announce)
                        link->sendDialogFile(to, info, v);
                });
        connect(group.get(), &ChatWidget::sgNewSendFile, this,
                [this, link](int chat, QJsonObject info, int v) {
                    if (announce)
                        link->sendChatFile(chat, info, v);
                });
        connect(link, &WSClient::dialog_file_sent, this, [this](QJsonObject *event) {
            const int from = QuorvelCommon::Json::toInt(event->value("from"));
            const int to = QuorvelCommon::Json::toInt(event->value("to"));
            if (dialog && (from == kBob || to == kBob) && !loseFileEvent())
                dialog->fileReceive(event, seen);
        });
        connect(link, &WSClient::chat_file_sent, this, [this](QJsonObject *event) {
            if (GroupPaneWiring::isFor(group.get(), event) && !loseFileEvent())
                group->fileReceive(event, seen);
        });
        // The host's road through a lost link.
        connect(link, &WSClient::connectionError, this, [this] {
            dialog->linkLost();
            group->linkLost();
        });
        connect(link, &WSClient::contactListReceived, this, [this] {
            dialog->linkRestored();
            group->linkRestored();
        });
        for (QWidget *pane : {static_cast<QWidget *>(dialog.get()), static_cast<QWidget *>(group.get())}) {
            pane->resize(700, 500);
            pane->show();
        }
    }

    ~Panes() override
    {
        dialogWiring.reset();
        dialog.reset();
        group.reset();
    }

    QWidget *pane(Kind kind) const
    {
        return kind == Kind::Dialog ? static_cast<QWidget *>(dialog.get()) : group.get();
    }
    ChatModel *model(Kind kind) const { return kind == Kind::Dialog ? dialog->model() : group->model(); }
    ChatView *view(Kind kind) const { return kind == Kind::Dialog ? dialog->view() : group->view(); }
    ConversationFiles *transfer(Kind kind) const
    {
        return kind == Kind::Dialog ? dialog->fileTransfer() : group->fileTransfer();
    }
    ZKBaseChat *conversation(Kind kind) const
    {
        ContactList *contacts = ContactList::getInstance();
        return kind == Kind::Dialog ? static_cast<ZKBaseChat *>(contacts->findUserById(kBob))
                                    : contacts->findChatById(kChatId);
    }

    // The file records of the pane's history.
    QList<const UserFileMessage *> files(Kind kind) const
    {
        QList<const UserFileMessage *> out;
        const ChatModel *m = model(kind);
        for (int row = 0; row < m->rowCount(); ++row)
            for (const BaseMessage *record : m->messagesAt(row))
                if (auto *file = dynamic_cast<const UserFileMessage *>(record))
                    out.append(file);
        return out;
    }
    const UserFileMessage *fileRecord(Kind kind, int id) const
    {
        for (const UserFileMessage *file : files(kind))
            if (file->id() == id)
                return file;
        return nullptr;
    }

    // Drops the paths on the pane as a desktop drop does.
    void drop(Kind kind, const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane(kind), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane(kind), &drop);
    }

    // A file bob uploads (the server's own copy) and announces in the conversation.
    QString bobSends(TestSupport::SignedInClient &bob, Kind kind, const QString &name,
                     const QByteArray &clear, int keyVersion, const QByteArray &key)
    {
        const QByteArray blob = TestSupport::PeerCrypto::encryptBlob(clear, key);
        const QString stored = m_server.files().store(kBob, name, blob);
        const QJsonObject info {{"key", stored}, {"name", name}, {"size", QString::number(clear.size())}};
        if (kind == Kind::Dialog)
            bob.client->sendDialogFile(kAlice, info, keyVersion);
        else
            bob.client->sendChatFile(kChatId, info, keyVersion);
        return stored;
    }

    std::unique_ptr<UserMessageWidget> dialog;
    std::unique_ptr<DialogRig::Wiring> dialogWiring;
    std::unique_ptr<ChatWidget> group;
    bool seen = false;
    // Whether finished uploads reach the server.
    bool announce = true;
    // How many of the next file events are lost on the way to the panes (as
    // with a link that breaks just then).
    int fileEventsLost = 0;

private:
    bool loseFileEvent()
    {
        if (fileEventsLost <= 0)
            return false;
        --fileEventsLost;
        return true;
    }

    TestSupport::TestServer &m_server;
};

} // namespace FilePaneRig

Q_DECLARE_METATYPE(FilePaneRig::Kind)
