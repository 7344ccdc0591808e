#pragma once

// What the GUI thread and the index thread hand each other.

#include "SearchTypes.h"
#include "WalkState.h"

#include <QMetaType>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

// A query for the index thread. latest: the id of the newest query of its
// asker; an older one still queued is skipped unanswered.
struct SearchRequest
{
    int id = 0;
    std::shared_ptr<const std::atomic<int>> latest;
    QString text;
    SearchScope scope;
    int limit = 50;
    qint64 before = 0; // 0: from the newest
};

struct SearchAnswer
{
    int id = 0;
    QString text;
    SearchScope scope;
    QVector<SearchHit> hits; // newest first
    bool more = false;
    qint64 nextBefore = 0;
    // Searched only the messages loaded in the open conversations (no index).
    bool loadedOnly = false;
};

// A page of the history walk: where the conversation's walk stands after it,
// and the span of message ids it covers in full (every message of the
// conversation with an id in [coveredFrom, coveredTo) is in the page; none
// when coveredTo is 0), so that the messages the index holds in that span
// but the page lacks leave the index.
struct WalkStep
{
    quint64 ticket = 0;
    WalkState state;
    int coveredFrom = 0;
    int coveredTo = 0;
    QVector<int> pageIds; // every message id of the page, of any kind
};

Q_DECLARE_METATYPE(SearchRequest)
Q_DECLARE_METATYPE(SearchAnswer)
Q_DECLARE_METATYPE(WalkStep)
