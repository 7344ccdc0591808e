#pragma once

#include "ChatView.h"
#include "IQuorvelEmits.h"

#include <QVector>
#include <QWidget>

class BaseMessage;

// The row of consecutive messages of one sender: the message widgets stacked
// by arithmetic (no layout object), on the left or the right depending on the
// owner, the conversation kind and the width, with the sender's initials in a
// circle beside them in the wide layout.
//
// A block built from records (addMessage) remembers which record each child
// shows, so the history view can bring a live block up to date by adding,
// replacing or removing single message widgets instead of rebuilding it.
class BlockEditorWidget : public QWidget, public IQuorvelEmits
{
    Q_OBJECT
    Q_PROPERTY(bool isOwnerMessages READ getIsOwnerMessages WRITE setIsOwnerMessages)

public:
    enum Placement { Right = 0, Left = 1, LeftWithAvatar = 2 };

    static int m_divideWidth;
    static constexpr int kMaxChildWidth = 390;

    BlockEditorWidget(ChatView::ChatType type, bool isOwnerMessages, const QString &name);

    void addWidget(QWidget *widget);
    // Builds the record's widget and appends it.
    void addMessage(BaseMessage *message);
    // Brings the block to the records of its row with as few widget changes
    // as possible; false when it cannot (the caller rebuilds the block).
    bool syncMessages(const QVector<BaseMessage *> &messages);
    const QVector<BaseMessage *> &messages() const { return m_messages; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    bool getIsOwnerMessages() const { return isOwnerMessages; }
    void setIsOwnerMessages(bool owner) { isOwnerMessages = owner; }
    Placement placement() const { return m_placement; }
    QString initials() const;
    // The top of the initials circle for a repaint of `rect` (block coordinates).
    int circleTop(const QRect &rect) const;

    // The height a child takes in a block.
    static int childHeight(QWidget *child);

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

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void wire(QWidget *widget);
    void placeChild(QWidget *child, int top) const;
    int childLeft(int width) const;
    void layoutFrom(int index);
    QWidget *buildChild(BaseMessage *message);
    static int stampOf(const BaseMessage *message);

    QRect m_bubbleRect {QPoint(6, 6), QPoint(17, 17)};
    ChatView::ChatType m_chatType;
    bool isOwnerMessages;
    QString m_name;
    Placement m_placement = Left;
    // Children in stacking order, and the record and state each shows.
    QVector<QWidget *> m_children;
    QVector<BaseMessage *> m_messages;
    QVector<int> m_stamps;
};
