#pragma once

#include <QVector>

#include <map>

class SystemCallMessage;

// The call rows of one conversation in the order of their ids, and how each
// reads from the rows around it: a call runs invitation, acceptance (when
// answered), end, and one call of a dialog ends before the next one rings.
// An end right after an acceptance ends a talked call, lasting from the
// acceptance's time to its own; right after an invitation it was declined;
// with nothing before it at hand (an older page not loaded yet) it says only
// that the call ended, until that page comes. A ring that ended unanswered
// ("missing_call") was given up by the caller when it came less than
// kRangOutSeconds after its invitation, else it rang out; without its
// invitation before it, nobody could be rung. An invitation followed by the
// next call's was not answered either (its end was never written).
//
// It points at records the history model holds and is told of every one
// that comes and goes.
class CallChain
{
public:
    // A ring this long went unanswered rather than being given up (servers
    // stop a ring after about a minute or more).
    static constexpr int kRangOutSeconds = 30;

    // The record came; returns the ids of the other records whose reading changed.
    QVector<int> add(SystemCallMessage *record);
    // The record goes (it is not deleted); the same.
    QVector<int> remove(SystemCallMessage *record);
    void clear() { m_calls.clear(); }

private:
    // Gives the record its reading; true when it changed.
    bool settle(SystemCallMessage *record) const;
    // Settles the records either side of id; the ids whose reading changed.
    QVector<int> settleAround(int id) const;

    std::map<int, SystemCallMessage *> m_calls;
};
