#pragma once

#include <QListView>

// The list of chats and contacts. A click opens a conversation at once; the
// view's own delayed scroll to the pressed row (half a second after the
// press, to tell a click from a double-click) would repaint that row once
// more after the conversation has shown, so the row is scrolled into sight
// at the press instead. Its rows say they are focused only while the list
// has the keyboard (KeyboardRows).
class ContactListView : public QListView
{
    Q_OBJECT

public:
    explicit ContactListView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
