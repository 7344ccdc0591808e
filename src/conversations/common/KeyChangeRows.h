#pragma once

#include "ContactKeys.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>

#include <functional>

class ChatModel;
class ChatView;

// The rows about keys of one conversation pane: "Код безопасности %1
// изменился" when the server names another key for the dialog's contact or
// a member of the chat, and a row when it names a verified key again. A row
// stays where it was written: whenever the pane's history is loaded anew
// (switching away and back), the session's key events of its people go back
// to their times among the messages, and a change still to be seen from an
// earlier session to the time it was noted. Each row offers "Сравнить код",
// and for a verified contact's new key "Принять новый код".
class KeyChangeRows : public QObject
{
    Q_OBJECT

public:
    // nameOf: the name of the person with that id in this conversation, empty
    // for anyone who is not in it. openCode: shows the code with that person.
    // The view and the model belong to the pane that owns this.
    KeyChangeRows(ChatView *view, ChatModel *model, ContactKeys *keys, std::function<QString(int)> nameOf,
                  std::function<void(int)> openCode, QObject *parent);

    // The people of the conversation changed (a chat's members): their rows are added.
    void membersChanged(const QList<int> &userIds);
    // The rows of the person's key events now (a pane that learns of a change itself).
    void addRowFor(int userId);

private:
    void onModelChange();
    void onModelReset();
    void placeWaiting();
    void onKeyEvent(const ContactKeys::KeyEvent &event);
    // The row of an event at its time; false when its time is not loaded yet.
    bool place(const ContactKeys::KeyEvent &event, bool live);
    // An event's identity within the session (events of an earlier session by their contact).
    static qint64 identity(const ContactKeys::KeyEvent &event);

    QPointer<ChatView> m_view;
    QPointer<ChatModel> m_model;
    QPointer<ContactKeys> m_keys;
    std::function<QString(int)> m_nameOf;
    std::function<void(int)> m_openCode;
    bool m_sawLoading = false;
    bool m_historyShown = false;
    bool m_checkQueued = false;
    QVector<ContactKeys::KeyEvent> m_waiting; // events whose time is not among the loaded history yet
    QSet<qint64> m_placed; // events with a row in the model now
    QHash<qint64, int> m_anchors; // the newest message held when a row was written live
    // Events noted while the history loaded: once placed at their time, the
    // message above the row is their anchor (message times are whole
    // seconds, and a text written later in the same second would go above).
    QSet<qint64> m_anchorWhenPlaced;
};
