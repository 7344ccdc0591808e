#pragma once

#include <QObject>
#include <QVector>

#include <functional>
#include <memory>

class ChatModel;
class ChatView;
class QJsonArray;

// Opens a conversation's history at a chosen message instead of at the
// newest: at the first message the reader has not read (under the
// "Новые сообщения" line), or at any message by id (a search hit). The
// server gives history only backwards from the newest, so the pages are
// walked back until the message is held, with the loading screen kept up;
// then the history shows from it, the newest below. The walk stops early
// when the history ends, when no older page may be asked for (a message
// that cannot be decrypted ends the history), or after kMaxPages pages;
// it opens then at the best message held (the oldest unread one found).
//
// The pane owns it, arms it before its first page is asked for and hands
// it every older page once applied; the pane goes on asking while the walk
// wants more. Shared by the dialog and the group-chat pane.
class HistoryOpening : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPages = 200;

    HistoryOpening(ChatView *view, ChatModel *model, QObject *parent = nullptr);
    ~HistoryOpening() override;

    // At the oldest of the newest `unreadCount` messages of others that the
    // server marks unread for the reader ("readed" 0; ownId's are never unread).
    void atFirstUnread(int unreadCount, int ownId);
    // At the message of that id.
    void atMessage(int messageId);
    bool isWalking() const { return bool(m_goal); }

    // An older page the pane applied (the items as the server sent them,
    // newest first). True when the pane is to ask for the next older page.
    bool pageApplied(const QJsonArray &items);
    // The walk ends with what is held (the link went, the history starts over).
    void stop();

Q_SIGNALS:
    // The history shows from that message (0: from the newest, nothing found).
    void opened(int messageId);

private:
    class Goal;
    class FirstUnread;
    class Message;

    void start(std::unique_ptr<Goal> goal);
    void finish();

    ChatView *m_view;
    ChatModel *m_model;
    std::unique_ptr<Goal> m_goal;
    int m_pages = 0;
};
