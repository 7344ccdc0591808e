#pragma once

#include <QPointer>
#include <QWidget>

class BaseMessage;
class ChatModel;
class ChatView;
class HistoryItems;
class QAccessibleInterface;

// The keyboard's place in a history: one stop of the Tab chain that stands
// for the whole history, with a current message that the arrow keys move
// (Up, Down, Page Up, Page Down, Home, End) and that is scrolled into sight.
// Enter does what the current message offers (saves a file, goes to the
// message a reply answers, opens the message's menu, or lists the answers of a request); the menu key opens
// the same menu.
//
// It paints nothing and lets the mouse through: a sighted reader sees the
// history as before, and the application's focus mark rings the current
// message while the keyboard is used (the cursor takes its place). To assistive tools it is the list of
// the history's messages (HistoryAccessible), each one an item
// (MessageItemAccessible) that says its author, time, text and state; and it
// speaks what arrives while the conversation is open.
class HistoryCursor : public QWidget
{
    Q_OBJECT

public:
    HistoryCursor(ChatView *view, ChatModel *model, int ownId);
    ~HistoryCursor() override;

    HistoryItems *items() const { return m_items; }
    ChatView *view() const { return m_view; }
    int ownId() const { return m_ownId; }

    // The current message (the newest until the keyboard moved it).
    BaseMessage *current();
    int currentIndex();
    void setCurrentIndex(int index);

    // Scrolls the history so that the record is in sight. above: a record
    // before it kept in sight with it (its day's line); bottomReserve: the
    // height at the window's foot that something covers.
    void reveal(BaseMessage *record, BaseMessage *above = nullptr, int bottomReserve = 0);
    // Where the record is on screen (its bubble when built); empty when unknown.
    QRect screenRectOf(BaseMessage *record);
    // The record shown at a point of the screen; null when none.
    BaseMessage *recordAt(const QPoint &global);
    // True when some of the record is inside the history's window.
    bool isInSight(BaseMessage *record);

    // What can be done with a record, as action names, and doing it.
    QStringList actionsOf(BaseMessage *record);
    QString actionText(BaseMessage *record, const QString &action);
    bool perform(BaseMessage *record, const QString &action);

    QAccessibleInterface *itemInterface(BaseMessage *record);

    // Has screen readers speak the text now (the window's announcer).
    void announce(const QString &text);
    // The notice a record arriving now deserves (empty for the user's own).
    QString arrivalNotice(BaseMessage *record) const;
    // Speaks the end of the record's file transfers (done or failed); other records are left alone.
    void watchTransfer(BaseMessage *record);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The record's place in the contents (top and height), in contents coordinates.
    QPair<int, int> spanOf(int index);
    // The live widget showing the record; null when its row is out of sight.
    QWidget *liveWidgetOf(BaseMessage *record);
    void placeOnCurrent();
    void schedulePlacing();
    void tellFocus();
    // Offers the record's actions in a menu at the record (or does the only one).
    void offerActions(BaseMessage *record, bool menuOnly);
    bool openRowMenu(BaseMessage *record);
    bool pressAnswer(BaseMessage *record, const QString &answer);

    ChatView *m_view;
    HistoryItems *m_items;
    int m_ownId;
    BaseMessage *m_current = nullptr; // looked up in m_items before any use
    int m_currentHint = -1;
    // The current message is the newest and stays so as messages arrive,
    // until the user moves to another.
    bool m_followsNewest = true;
    bool m_placingScheduled = false;
};
