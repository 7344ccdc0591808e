#pragma once

#include <QList>
#include <QSet>
#include <QString>

class ContactList;

// Remembers the message ids of system events that the unread rule counts like
// messages ("contact_delete", "subscribe_accepted"), so that the count they
// raised is taken back when the dialog pane reports them read. Only ids whose
// event was counted are added.
class FakeUnreadMonitor
{
public:
    using IdType = int;

    // True for the two monitored commands.
    static bool isMonitoredCommand(const QString command);

    // Inserts the id; a repeated id stays one entry.
    void add(const IdType id);
    // Removes the id; true when it was monitored.
    bool remove(const IdType id);
    bool contains(const IdType id) const { return m_ids.contains(id); }

    // The dialog pane reported ids of the contact read: each monitored id
    // lowers the contact's unread count by one (never below 0) and the store
    // recounts its total. When the contact has left the store, the step stops
    // at the first monitored id; the ids after it stay monitored.
    void dropFakeUnread(ContactList &store, int userId, const QList<int> &messageIds);

private:
    QSet<IdType> m_ids;
};
