#pragma once

#include "ChatView.h"
#include "IQuorvelEmits.h"

#include <QImage>
#include <QVector>
#include <QWidget>

#include <functional>
#include <limits>

class BaseMessage;
class QPainter;

// The row of consecutive messages of one sender: the message widgets stacked
// by arithmetic (no layout object), on the left or the right depending on the
// owner, the conversation kind and the width, with the sender's initials in a
// circle beside them in the wide layout.
//
// A block built from records (addMessage) remembers which record each child
// shows, so the history view can bring a live block up to date by adding,
// replacing or removing single message widgets instead of rebuilding it.
// Given a measurer, it builds widgets only for the children that touch the
// shown span (the part of the block inside the history's window): a block of
// thousands of messages holds a window's worth of widgets.
class BlockEditorWidget : public QWidget, public IQuorvelEmits
{
    Q_OBJECT
    Q_PROPERTY(bool isOwnerMessages READ getIsOwnerMessages WRITE setIsOwnerMessages)

public:
    enum Placement { Right = 0, Left = 1, LeftWithAvatar = 2 };
    // The height a record's widget takes as a block child, without building it.
    using Measurer = std::function<int(BaseMessage *)>;
    // The widget of a record's child (default: the record's createWidget()).
    using Builder = std::function<QWidget *(BaseMessage *)>;

    static int m_divideWidth;
    static constexpr int kMaxChildWidth = 390;

    BlockEditorWidget(ChatView::ChatType type, bool isOwnerMessages, const QString &name);

    void addWidget(QWidget *widget);
    // Appends a record's child; its widget is built now, or, with a measurer,
    // once the child touches the shown span.
    void addMessage(BaseMessage *message);
    // Brings the block to the records of its row with as few widget changes
    // as possible; false when it cannot (the caller rebuilds the block).
    bool syncMessages(const QVector<BaseMessage *> &messages);
    QVector<BaseMessage *> messages() const;
    // True when every record the block holds is among these, in their order.
    bool holdsOnly(const QVector<BaseMessage *> &messages) const;

    void setMeasurer(Measurer measurer) { m_measure = std::move(measurer); }
    void setBuilder(Builder builder) { m_builder = std::move(builder); }
    // The part of the block (block coordinates, both ends included) whose
    // children need widgets; everything until set.
    void setShownSpan(int top, int bottom);
    // Children that have a widget now.
    int builtChildren() const;
    // Children of the shown span wait for a later turn to be built.
    bool isBuilding() const { return m_buildPending; }
    // The widget showing a record (null while outside the shown span) and
    // the record's place in the block (invalid when the block does not hold it).
    QWidget *childWidget(const BaseMessage *message) const;
    // The same, built now when the record is in the shown span and its widget
    // is still to come (a page's children are built over a few turns).
    QWidget *shownChildWidget(const BaseMessage *message);
    QRect childRect(const BaseMessage *message) const;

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
    // The quote of the reply of that id was activated: its answered message is wanted.
    void openQuoted(int messageId);
    // The message of that id is to be forwarded to other conversations.
    void forward(int messageId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Child
    {
        QWidget *widget = nullptr; // null while a record's child is outside the shown span
        BaseMessage *message = nullptr; // null for a widget added as it is
        int top = 0;
        int height = 0;
        int stamp = 0;
    };

    void wire(QWidget *widget);
    void placeChild(QWidget *child, int top) const;
    int childLeft(int width) const;
    // Tops from child `index` on, the built widgets moved to them, and the bubble's bottom.
    void restackFrom(int index);
    // Builds the widgets of the children in the shown span and drops the others.
    void refreshShown();
    bool isShown(const Child &child) const;
    void build(int index);
    // The children of the shown span left for a later turn are built then.
    void buildLater();
    // A child came out of another height than measured: restacks from it and
    // has the contents measure the block again once the operation is over.
    void heightChangedFrom(int index);
    // The initials circle (without its letters), prepared once per whole pixel ratio.
    static QImage circleImage(qreal ratio);
    static void drawCircle(QPainter &painter, const QRect &circle);
    void drop(int index);
    int measure(BaseMessage *message);
    QWidget *widgetOf(BaseMessage *message);
    static int stampOf(const BaseMessage *message);

    QRect m_bubbleRect {QPoint(6, 6), QPoint(17, 17)};
    ChatView::ChatType m_chatType;
    bool isOwnerMessages;
    QString m_name;
    Placement m_placement = Left;
    // Children in stacking order.
    QVector<Child> m_children;
    Measurer m_measure;
    Builder m_builder;
    int m_spanTop = std::numeric_limits<int>::min();
    int m_spanBottom = std::numeric_limits<int>::max();
    // Indexes between which record children may have widgets.
    int m_builtFirst = 0;
    int m_builtLast = -1;
    bool m_relayoutPending = false;
    bool m_buildPending = false;
};
