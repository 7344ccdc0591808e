#pragma once

#include <QObject>
#include <QVector>

class ChatModel;
class ChatView;
class QJsonArray;

// Opens a conversation's history at the first message the reader has not
// read (under the "Новые сообщения" line) instead of at the newest. The
// server gives history only backwards from the newest, so the pages are
// walked back until every unread message is held, with the loading screen
// kept up; then the history shows from the oldest of them, the newest below.
// The walk stops early when the history ends, when no older page may be
// asked for (a message that cannot be decrypted ends the history), or after
// kMaxPages pages; it opens then at the oldest unread message found.
//
// The pane owns it, arms it before its first page is asked for and hands
// it every older page once applied; the pane goes on asking while the walk
// wants more. Shared by the dialog and the group-chat pane. Opening at any
// other message (a search hit) is HistoryLoadAround's (src/messages).
class HistoryOpening : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPages = 200;

    HistoryOpening(ChatView *view, ChatModel *model, QObject *parent = nullptr);

    // At the oldest of the newest `unreadCount` messages of others that the
    // server marks unread for the reader ("readed" 0; ownId's are never unread).
    void atFirstUnread(int unreadCount, int ownId);
    bool isWalking() const { return m_walking; }

    // An older page the pane applied (the items as the server sent them,
    // newest first). True when the pane is to ask for the next older page.
    bool pageApplied(const QJsonArray &items);
    // The walk ends with what is held (the link went, the history starts over).
    void stop();

Q_SIGNALS:
    // The history shows from that message (0: from the newest, nothing found).
    void opened(int messageId);

private:
    // Notes the page's unread ids; true once all that were wanted are seen.
    bool take(const QJsonArray &items);
    // The oldest unread message the model holds (one past an undecryptable one is not); 0 for none.
    int target() const;
    void finish();

    ChatView *m_view;
    ChatModel *m_model;
    bool m_walking = false;
    int m_wanted = 0;
    int m_ownId = 0;
    QVector<int> m_unread;
    int m_pages = 0;
};
