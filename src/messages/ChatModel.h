#pragma once

#include "CallChain.h"
#include "ChatView.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QVector>

#include <deque>

class BaseMessage;
class SystemGkRequestMessage;
class SystemGkSentMessage;
class SystemSubscribeAnswerMessage;
class SystemSubscribeRequestMessage;

// One conversation's history as rows of blocks: a row is one system record
// (date divider, loading row, event) or a run of one sender's messages,
// headed in group chats by the sender's name. Live records go to the bottom,
// pages of older history below the topmost divider.
//
// The messages the server numbered stand in the order of their ids, whatever
// order they come in: a live record older than the newest one held, a page
// record newer than the oldest one held and a record that takes the place of
// a local row are put where their id falls, in a block of their sender when
// it is there (a block is split around a record of another sender) and under
// the divider of their day. Local rows (negative ids: own texts and uploads
// the server has not numbered yet) keep the place they were given.
//
// The model owns every record it holds, and deletes every record handed to it
// that it does not keep. The request bookkeeping only ever points at records
// held in rows. A message is held at most once: a record whose message id is
// held already (a live push of what a page brought, a page asked for twice)
// is not kept, except that a readable record takes the place of the
// undecryptable row of its message.
class ChatModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum CreationType { Top = 0, Bottom = 1 };
    static const int m_invalidUserId;
    static constexpr int kPageCap = 10;

    ChatModel(ChatView::ChatType type, QObject *parent = nullptr);
    ~ChatModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The records of a row (empty past the end); valid until the next change.
    const QVector<BaseMessage *> &messagesAt(int row) const;
    // The sender of a row: the user id of a block, m_invalidUserId otherwise.
    int rowSender(int row) const;
    ChatView::ChatType chatType() const { return m_chatType; }
    int historyRow() const { return m_historyRow; }

    // A live record: at the bottom, or in its place when older than the newest message held.
    void addMessage(BaseMessage *message);
    // A page (oldest first): what is older than every message held goes below
    // the topmost divider (at most kPageCap records), the rest to its place.
    void loadMoreMessages(const QVector<BaseMessage *> &messages);
    void updateMessage(BaseMessage *message);
    // A text shown while its signature could not be checked yet turned out
    // not authentic: its row says so instead of the text. False when no
    // text of that id is held.
    bool markNotAuthentic(int id);
    void markMessageAsRead(int id);
    void deleteMessage(int id);
    void prepareToLoadHistory();
    bool checkAndSetReadyToLoad();
    // The page asked for will not come (the link went): the loading row
    // goes, and the next request may go out; nothing counts as all loaded.
    void cancelLoading();
    // The record of id `id` gives way to `message` (an own text's local row
    // to the server's record): in its place, or where the new id falls when
    // that place is out of order. Without a record of that id, message is
    // deleted and false returned.
    bool replaceMessage(int id, BaseMessage *message);
    bool contains(int id) const { return id != 0 && m_heldIds.contains(id); }
    // The record of a message held; null when none.
    BaseMessage *record(int id) const;
    // Held, and readable: not the row of a message that could not be decrypted.
    bool showsReadable(int id) const;
    // The "Новые сообщения" line above the record of id `id` (a block of
    // its sender is split there); one line per history. Its row, or -1 when
    // the record is not held or a line stands already.
    int markNewMessages(int id);
    // The row of that line; -1 when there is none.
    int newMessagesRow() const;
    // The row holding the record of that id; -1 when none does.
    int rowOf(int id) const { return find(id).row; }
    bool canLoad() const { return m_loadingAllowed && !m_allLoaded; }
    // The topmost and bottommost numbered (positive) message ids held; 0 without one.
    int oldestNumberedId() const;
    int newestNumberedId() const;
    bool isLoading() const { return m_loading; }
    // A record made here (no id, a row of the conversation's own) at its time
    // among the records held: after the last one not newer than it, or, when
    // afterId is held, right after that message (and the rows made here that
    // follow it). False, and the record not taken, when it is older than
    // every record held and older pages may still come.
    bool placeAtTime(BaseMessage *message, int afterId = 0);
    void clear();

Q_SIGNALS:
    void lastMessageTimeChanged(QDateTime lastMessageTime);

private:
    struct Position
    {
        int row = -1;
        int index = -1;
    };

    bool needToCreateDateDivider(const QDateTime &time, CreationType type) const;
    void createRow(BaseMessage *message, CreationType type);
    void createRow(const QVector<BaseMessage *> &messages, CreationType type);
    // The bottom and top ends of the history (the record is held already).
    void appendAtBottom(BaseMessage *message);
    void insertAtTop(BaseMessage *message);
    // Where the id falls among the numbered records held (ChatModelPlacement.cpp).
    void placeInOrder(BaseMessage *message);
    void insertAfter(Position above, BaseMessage *message);
    // A record that came out of the order of ids moves to its place.
    void keepInOrder(Position at);
    // The record leaves its row (and the row, with a divider left alone, the
    // model) without being deleted; null for an id not held.
    BaseMessage *takeMessage(int id);
    void insertRow(int row, const QVector<BaseMessage *> &messages);
    void removeRowRange(int first, int last);
    void signalRowChanged(int row);
    QVector<BaseMessage *> newBlock(BaseMessage *message) const;
    void checkLastGkRequestMessage(SystemGkRequestMessage *request);
    void checkLastGkRequestMessage(SystemGkSentMessage *handOver);
    void checkLastSubscribeRequestMessage(SystemSubscribeRequestMessage *request);
    void checkLastSubscribeRequestMessage(SystemSubscribeAnswerMessage *answer);
    void applyBookkeeping(BaseMessage *message);
    void forget(BaseMessage *message);
    // Call end rows whose reading changed are built again (after the operation, with the rows settled).
    void refreshCallRows();
    // False (and the record deleted) when its message is held already;
    // otherwise its id counts as held from now on.
    bool takeNew(BaseMessage *message);
    Position find(int id) const;
    void updateDateTimes();
    void clearAllData();

    std::deque<QVector<BaseMessage *>> m_rows;
    QDateTime m_newestDate;
    QDateTime m_oldestDate;
    ChatView::ChatType m_chatType;
    int m_historyRow = 0;
    bool m_allLoaded = false;
    bool m_loadingAllowed = true;
    bool m_loading = false;
    SystemSubscribeRequestMessage *m_lastSubscribeRequest = nullptr;
    SystemSubscribeAnswerMessage *m_lastSubscribeAnswer = nullptr;
    QMap<int, SystemGkRequestMessage *> m_keyRequests;
    QMap<int, SystemGkSentMessage *> m_keyHandOvers;
    QSet<int> m_heldIds; // message ids of the records in rows (0 excluded)
    CallChain m_calls;
    BaseMessage *m_newMessagesLine = nullptr;
    QVector<int> m_callRowsChanged; // ids of call rows to build again
};
