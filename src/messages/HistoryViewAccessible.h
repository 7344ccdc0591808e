#pragma once

#include <QAccessibleWidget>

class ChatView;

// A history view for assistive tools: the loading or empty caption when it
// shows, the controls laid over it (the find bar), the list of messages (the
// view's cursor), the way to the newest message and the scroll bar. The row
// widgets built for the rows in sight are left out: the list says every
// message, in sight or not.
class HistoryViewAccessible : public QAccessibleWidget
{
public:
    explicit HistoryViewAccessible(ChatView *view);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;

private:
    QList<QAccessibleInterface *> children() const;
    ChatView *view() const;
};
