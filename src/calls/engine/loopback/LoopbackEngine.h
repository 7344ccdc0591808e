#pragma once

#include <QByteArray>
#include <QList>

// The in-process engine behind quorvel_rtc_engine.h used by the tests: no
// network, one worker thread that runs every callback in the order queued.
// An answering connection finds its offerer by the handle written into the
// offer's text, so two connections of one process talk to each other.
// Each connection reports state 2 once it has the remote description and 3
// once a remote candidate has been added too; audio sent on a connected pair
// reaches the peer with a 28-byte header in front.
namespace LoopbackEngine {

// One call of the engine interface, as the client made it.
struct Call
{
    QByteArray function;
    int handle = -1; // the handle passed, or the one returned by Offer/Answer
    int key = -1; // Offer/Answer only
    QByteArray text; // configuration, description or candidate
};

// Knobs; reset() restores the defaults and empties the record.
void reset();
// The next n calls of Offer (and Answer) fail.
void failNextConnections(int n);
// Every connection reports state 3 twice (an engine that repeats itself).
void setRepeatConnectedState(bool repeat);
// The next n local candidates are never delivered.
void loseCandidates(int n);

QList<Call> calls();
int liveConnections();
// Blocks until every callback queued so far has run.
void waitIdle();

} // namespace LoopbackEngine
