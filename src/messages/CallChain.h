#pragma once

#include <QVector>

#include <map>

class SystemCallMessage;

// The call rows of one conversation in the order of their ids, and how each
// end row reads from the row before it: a call runs invitation, acceptance
// (when answered), end, and one call of a dialog ends before the next one
// rings. An end right after an acceptance ends a talked call, lasting from
// the acceptance's time to its own; right after an invitation it was
// declined; with nothing before it at hand (an older page not loaded yet) it
// says only that the call ended, until that page comes.
//
// It points at records the history model holds and is told of every one
// that comes and goes.
class CallChain
{
public:
    // The record came; returns the ids of the other records whose reading changed.
    QVector<int> add(SystemCallMessage *record);
    // The record goes (it is not deleted); the same.
    QVector<int> remove(SystemCallMessage *record);
    void clear() { m_calls.clear(); }

private:
    // Gives the record its reading; true when it changed.
    bool settle(SystemCallMessage *record) const;
    // Settles the record after id, if any; its id when its reading changed.
    QVector<int> settleNext(int id) const;

    std::map<int, SystemCallMessage *> m_calls;
};
