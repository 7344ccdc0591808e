#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class BaseMessage;
class ChatView;

// Shows a message that was looked for (a search hit, a jump): it becomes the
// history's current message (what a screen reader reads, ringed while the
// keyboard is used), is scrolled into sight, and a ring in the product's
// blue marks it for a few seconds, whatever the mouse or keyboard did. The
// ring follows the history as it scrolls and lets the mouse through.
class FoundMessageMark : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kShownMilliseconds = 4000;

    // Marks the message of that id in the view's history; false when the
    // history does not hold it. takeFocus: the keyboard goes to the history.
    static bool show(ChatView *view, int messageId, bool takeFocus = true);
    // The mark of the view while it shows; null otherwise.
    static FoundMessageMark *of(ChatView *view);

    int messageId() const { return m_messageId; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FoundMessageMark(ChatView *view, int messageId);
    // Scrolls the message into sight, then follows it.
    void reveal();
    void follow();
    // Follows at the end of this turn (once rows that came are laid out).
    void followLater();

    QPointer<ChatView> m_view;
    int m_messageId;
    QTimer m_hide;
    bool m_followScheduled = false;
};
