#pragma once

#include "IQuorvelEmits.h"
#include "SizeHintsController.h"

#include <QMap>
#include <QWidget>

class ChatView;

// The history's rows on screen. It keeps one height per model row and a live
// widget only for the rows whose extent touches the visible window, asking
// the view to build a row's widget (ChatView::createRowWidget) when the row
// enters the window and deleting it when it leaves.
//
// Every operation first brings the heights and the row numbers of the live
// widgets up to date, then reports the new total height (the view may scroll
// in response), then settles the live rows: those in the window, found by
// binary search, and no others. No operation walks the rows outside the window.
class ContentsWidget : public QWidget, public IQuorvelEmits
{
    Q_OBJECT

public:
    explicit ContentsWidget(ChatView *view);
    ~ContentsWidget() override;

    // A row the model inserted, with its measured height.
    void insertRow(int row, int height);
    // A row whose content changed: its new height; the live widget is kept
    // (already brought up to date by the caller) or dropped and built again.
    void replaceRow(int row, int height, bool keepLiveWidget);
    void removeRows(int first, int last);
    // Makes w the live widget of an existing row (the view's answer to createRowWidget).
    void placeWidget(QWidget *w, int row);
    void scrollContentsTo(int value);
    void clear();
    // While held, operations keep the heights and the row numbers of the
    // live widgets up to date but build and drop no row widget; the release
    // settles the live rows once, for the window as it is then. A page goes
    // in this way: its rows slide through the window one by one before the
    // view scrolls back to the reading position.
    void holdSettling();
    void releaseSettling();

    int getContentsHeight() const { return m_sizeHints.height(); }
    const SizeHintsController &sizeHints() const { return m_sizeHints; }
    QWidget *liveWidget(int row) const { return m_widgets.value(row); }
    const QMap<int, QWidget *> &liveWidgets() const { return m_widgets; }
    int offset() const { return m_offset; }
    int visibleTop() const { return m_visibleTop; }
    int visibleBottom() const { return m_visibleBottom; }

    // The part of row `row` inside the window, in the row's own coordinates.
    QPair<int, int> shownSpanOfRow(int row) const;

    void connectQuorvelEmits(QWidget *w);
    // The height a row widget takes at the given width.
    static int widgetHeight(QWidget *w, int width);

public Q_SLOTS:
    void slotScrollContentsTo(int value);
    void onUpdateLayout();

Q_SIGNALS:
    void sizeHintsChanged(int height);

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
    // Drops the live widgets outside the window, moves the others to their
    // rows and, when allowed, builds the missing rows of the window.
    void settle(bool createMissing = true);
    // Measures every live widget again at the current width.
    void remeasureLive();
    void dropWidget(int row);
    void place(QWidget *w, int row);
    // Tells a bubble block which of its children are inside the window.
    void showSpan(QWidget *w, int row);

    ChatView *m_view;
    SizeHintsController m_sizeHints;
    QMap<int, QWidget *> m_widgets;
    int m_visibleTop = 0;
    int m_visibleBottom = 0;
    int m_offset = 0;
    bool m_settling = false;
    bool m_settlingHeld = false;
    bool m_settleOwed = false;
    bool m_createOwed = false;
    bool m_remeasurePending = false;
};
