#pragma once

#include "IQuorvelEmits.h"

#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <QWidget>

#include <memory>
#include <optional>

class BaseMessage;
class BlockEditorWidget;
class ChatModel;
class ContentsWidget;
class HistoryCursor;
class HistoryReading;
class QLabel;
class QToolButton;
class QModelIndex;
class QMovie;
class QScrollBar;
class TextBubbleMeasurer;

// One conversation's history on screen: a virtualised contents widget driven
// by a scroll bar, loading and empty screens, paging at the very top, the
// bottom followed for live messages, and the rows' signals relayed to the pane.
//
// The view does not own the model. It connects the relay of every working
// record (file transfer, self-destruct countdown) that reaches the model, so
// what such a record reports reaches the pane whether or not its row is live.
class ChatView : public QWidget, public IQuorvelEmits
{
    Q_OBJECT

public:
    enum ChatType { Dialog = 0, GroupChat = 1, Favorites = 2 };
    Q_ENUM(ChatType)
    enum LoadingScreenState { Loading = 0, Loaded = 1, Empty = 2 };
    Q_ENUM(LoadingScreenState)
    enum ScrollMode { PageLoaded = 0, MessageAdded = 1, MessageUpdated = 2, Idle = 3 };
    Q_ENUM(ScrollMode)

    ChatView(int ownId, ChatView::ChatType type, ChatModel *model, QWidget *parent = nullptr);
    ~ChatView() override;

    void loadMoreMessages(const QVector<BaseMessage *> &messages);
    void addMessage(BaseMessage *message);
    void updateMessage(BaseMessage *message);
    void returnVirginity();
    void createRowWidget(int row);

    // For tests and the benchmark.
    ContentsWidget *contents() const { return m_contents; }
    QScrollBar *scrollBar() const { return m_scrollBar; }
    LoadingScreenState loadingScreenState() const { return m_loadingScreenState; }
    ScrollMode scrollMode() const { return m_scrollMode; }
    QLabel *captionLabel() const { return m_captionLabel; }
    QLabel *pictureLabel() const { return m_pictureLabel; }
    // The height a row takes, from the records' measured heights.
    int measureRow(int row);
    ChatModel *model() const { return m_model; }
    // The keyboard's place in the history and its accessible list.
    HistoryCursor *cursor() const { return m_cursor; }
    // What of the history the reader has seen (the pane sends read marks for it).
    HistoryReading *reading() const { return m_reading; }

    // A history being opened at a message: the loading screen stays up
    // while its pages come; openAtRow shows the history with that model
    // row at the top of the window (as far as the rows below let it).
    void holdOpening();
    void openAtRow(int row);
    bool isOpeningHeld() const { return m_openingHeld; }
    // To the newest message (End, the button): the messages passed over
    // count as seen.
    void goToNewest();
    // Shown while the newest message is out of sight.
    QToolButton *newestButton() const { return m_newestButton; }
    // A control laid over the history by its pane (the find bar): told to
    // assistive tools as part of the history, before its messages.
    void addControl(QWidget *control);
    QList<QWidget *> controls() const;
    // Where the record at `place` of row `row` is in the contents: its top
    // (contents coordinates, 0 at the top of the first row) and height.
    QPair<int, int> recordSpan(int row, int place);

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

    void needToLoadMoreMessages();

public Q_SLOTS:
    void onContentsWidgetSizeHintsChanged(int height);
    void onVerticalScrollBarRangeChanged(int min, int max);
    void onVerticalScrollBarValueChanged(int value);
    void onModelRowsInserted(const QModelIndex &parent, int first, int last);
    void onModelRowsRemoved(const QModelIndex &parent, int first, int last);
    void onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                            const QVector<int> &roles);
    void onModelReset();
    void onRequestInModelDestruction(int messageId);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setLoadingScreenState(ChatView::LoadingScreenState state);
    void layoutChildren();
    void updateScrollRange();
    QWidget *createChatItem(const QModelIndex &index);
    BlockEditorWidget *createBlock(int row, bool own, const QString &name,
                                   const QVector<BaseMessage *> &messages);
    void adopt(const QVector<BaseMessage *> &messages);
    void applyRowChange(int row);
    void flushRowChanges();
    void scheduleFlush();
    int measureRecord(BaseMessage *message, bool blockChild, int width);
    // A record's widget in a block: text bubbles paint until they are reached.
    QWidget *createBlockChild(BaseMessage *message);
    TextBubbleMeasurer *textMeasurer();
    // Asks for the next page once the current operation is over (the model
    // may still be taking a page when the view notices it needs more).
    void requestMoreLater();
    // The loading screen, the history or the empty screen, for the contents' height.
    void showScreenFor(int height);
    // Keeps the bottom, the rows in view or asks for more after the height
    // changed; `atBottomBefore`: the view showed its bottom before the change.
    void scrollAfterHeightChange(bool shownBefore, bool atBottomBefore, ScrollMode mode);
    // Where the scroll bar goes once a page went in above the rows.
    int valueAfterPage() const;
    // The button to the newest message shows while the bottom is out of sight.
    void placeNewestButton();

    ChatType m_chatType;
    int m_ownId;
    ChatModel *m_model;
    ContentsWidget *m_contents;
    QScrollBar *m_scrollBar;
    int m_savedMaximum = 0;
    ScrollMode m_scrollMode = Idle;
    bool m_firstFillDone = false;
    bool m_virgin = false;
    // A page is going into the model; whether its rows changed the height.
    bool m_takingPage = false;
    bool m_pageHeightChanged = false;
    // The scroll bar's value and maximum as the page being taken came.
    std::optional<QPair<int, int>> m_placeBeforePage;
    // A row went in at the top and its height change is still to come.
    bool m_rowInsertedAtTop = false;
    LoadingScreenState m_loadingScreenState = Loading;
    QLabel *m_pictureLabel;
    QMovie *m_loaderMovie;
    QPixmap m_logo;
    QLabel *m_captionLabel;
    HistoryCursor *m_cursor = nullptr;
    HistoryReading *m_reading = nullptr;
    QToolButton *m_newestButton = nullptr;
    QList<QPointer<QWidget>> m_controls;
    bool m_openingHeld = false;

    // Where row widgets are measured (hidden, styled like the real rows).
    BlockEditorWidget *m_measureBlock = nullptr;
    // Text bubbles are measured without building them.
    std::unique_ptr<TextBubbleMeasurer> m_textMeasurer;
    // The measured height of a sender's name line, once known.
    int m_nameLineHeight = -1;
    // The measured height of the loading row, once known.
    int m_loadingRowHeight = -1;
    // The measured height of a file row in a block showing its icon and no
    // failure, without and with its size line, once known.
    int m_fileRowHeight[2] = {-1, -1};
    // Rows changed in this event-loop turn, and those changed again since,
    // applied once at the end of the turn with the scroll mode they came with.
    QSet<int> m_changedThisTurn;
    QSet<int> m_deferredRows;
    ScrollMode m_deferredMode = Idle;
    bool m_flushScheduled = false;
    bool m_moreRequested = false;
};
