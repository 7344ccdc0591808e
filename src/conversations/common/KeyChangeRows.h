#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

class ChatModel;
class ChatView;
class ContactKeys;

// The rows "Код безопасности %1 изменился" of one conversation pane: a row
// when the server names another key for the dialog's contact or a member of
// the chat, and, when the pane opens, one for each of them whose change the
// user has not seen yet (ContactKeys::needsAttention). Rows go at the bottom
// once the pane's first history page is in, so that history stays in order.
class KeyChangeRows : public QObject
{
    Q_OBJECT

public:
    // nameOf: the name of the person with that id in this conversation, empty
    // for anyone who is not in it. The view and the model belong to the pane
    // that owns this.
    KeyChangeRows(ChatView *view, ChatModel *model, ContactKeys *keys, std::function<QString(int)> nameOf,
                  QObject *parent);

    // The people of the conversation changed (a chat's members): rows of
    // changes not seen yet are added for newcomers.
    void membersChanged(const QList<int> &userIds);
    // A row for the person now (a pane that learns of a change itself).
    void addRowFor(int userId);

private:
    void onModelChange();
    void showPending();
    void onKeyChanged(int userId);

    QPointer<ChatView> m_view;
    QPointer<ChatModel> m_model;
    QPointer<ContactKeys> m_keys;
    std::function<QString(int)> m_nameOf;
    bool m_sawLoading = false;
    bool m_historyShown = false;
    bool m_checkQueued = false;
    QSet<int> m_pending; // rows to add once the first page is in
    QSet<int> m_shown; // people whose rows of unseen changes were added on opening
};
