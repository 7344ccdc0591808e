/*
 * Inserted rows, changed data and release() all lead to schedule(), which folds them into one
 * check() on a later event loop turn. check() measures the records between the visible edges of
 * the contents and passes those shown enough to report(), which seeAll() uses too. The ids kept in
 * m_reported stop a second report until a model reset clears them.
 */
#include "HistoryReading.h"

#include "BaseMessage.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContentsWidget.h"

#include <QTimer>

HistoryReading::HistoryReading(ChatView *view, ChatModel *model)
    : QObject(view)
    , m_view(view)
    , m_model(model)
{
    if (!m_model)
        return;
    connect(m_model, &ChatModel::rowsInserted, this, &HistoryReading::schedule);
    connect(m_model, &ChatModel::dataChanged, this, &HistoryReading::schedule);
    connect(m_model, &ChatModel::modelReset, this, [this] { m_reported.clear(); });
}

void HistoryReading::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the look, so that a schedule() called while check() runs queues another
        // one.
        m_scheduled = false;
        check();
    });
}

void HistoryReading::release()
{
    m_held = false;
    schedule();
}

bool HistoryReading::looking() const
{
    const ContentsWidget *contents = m_view->contents();
    return !m_held && m_model && m_view->isVisible() && m_view->isActiveWindow() && contents->isVisible()
        && contents->height() > 0;
}

void HistoryReading::report(QVector<BaseMessage *> &records, BaseMessage *record)
{
    const int id = record->id();
    // A record without a positive id is not remembered, so it can still be reported once it has
    // one.
    if (id <= 0 || m_reported.contains(id))
        return;
    m_reported.insert(id);
    records.append(record);
}

void HistoryReading::check()
{
    if (!looking())
        return;
    const ContentsWidget *contents = m_view->contents();
    const SizeHintsController &hints = contents->sizeHints();
    const int top = contents->visibleTop();
    const int bottom = contents->visibleBottom();
    const int window = bottom - top;
    if (hints.size() == 0 || window <= 0)
        return;
    const int first = hints.firstRowEndingAtOrBelow(top);
    const int last = qMin(hints.lastRowStartingAtOrAbove(bottom), hints.size() - 1);
    QVector<BaseMessage *> fresh;
    for (int row = first; row <= last && row < m_model->rowCount(); ++row) {
        const QVector<BaseMessage *> &records = m_model->messagesAt(row);
        for (int place = 0; place < records.size(); ++place) {
            BaseMessage *record = records.at(place);
            if (record->id() <= 0 || m_reported.contains(record->id()))
                continue;
            const QPair<int, int> span = m_view->recordSpan(row, place);
            // The overlap of record and window, zero or less when out of sight. With a window from
            // 0 to 600, a record at 500 of height 180 shows 100, and 200 >= 180 counts it.
            const int shown = qMin(bottom, span.first + span.second) - qMax(top, span.first);
            if (shown > 0 && (2 * shown >= span.second || 2 * shown >= window))
                report(fresh, record);
        }
    }
    if (!fresh.isEmpty())
        Q_EMIT seen(fresh);
}

void HistoryReading::seeAll()
{
    // While held nothing is marked as reported, so these records can still be seen after
    // release().
    if (!m_model || m_held)
        return;
    QVector<BaseMessage *> fresh;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        for (BaseMessage *record : m_model->messagesAt(row))
            report(fresh, record);
    }
    if (!fresh.isEmpty())
        Q_EMIT seen(fresh);
}
