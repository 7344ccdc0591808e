/*
 * Counts unread messages page by page and picks the row the view opens at. atFirstUnread arms the
 * walk and holds the view; pageApplied feeds in each page and answers whether another is wanted;
 * finish, reached from there or from stop, releases the view and emits opened. Outside a walk,
 * pageApplied and stop do nothing.
 */
#include "HistoryOpening.h"

#include "ChatModel.h"
#include "ChatView.h"
#include "Json.h"
#include "conversations_common_logging.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

int intOf(const QJsonObject &item, const char *key)
{
    return QuorvelCommon::Json::toInt(item.value(QLatin1String(key)));
}

int idOf(const QJsonObject &item, const char *key)
{
    return QuorvelCommon::Json::toIdOrZero(item.value(QLatin1String(key)));
}

} // namespace

HistoryOpening::HistoryOpening(ChatView *view, ChatModel *model, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_model(model)
{
}

void HistoryOpening::atFirstUnread(int unreadCount, int ownId)
{
    if (unreadCount <= 0)
        return;
    m_walking = true;
    m_wanted = unreadCount;
    m_ownId = ownId;
    m_unread.clear();
    m_pages = 0;
    m_view->holdOpening();
}

bool HistoryOpening::take(const QJsonArray &items)
{
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const int id = idOf(item, "msg_id");
        const int from = idOf(item, "from");
        // With ownId 3, an item with msg_id 41, from 7 and readed 0 counts; the same item from 3,
        // or with readed 1, does not.
        if (id <= 0 || from == 0 || from == m_ownId || intOf(item, "readed") != 0)
            continue;
        // An id met again on a later page must not count twice, or the walk would end too early.
        if (!m_unread.contains(id))
            m_unread.append(id);
    }
    return m_unread.size() >= m_wanted;
}

int HistoryOpening::target() const
{
    QVector<int> ids = m_unread;
    // The smallest id stands for the oldest message; ids the model does not hold are passed over.
    std::sort(ids.begin(), ids.end());
    for (const int id : qAsConst(ids)) {
        if (m_model->contains(id))
            return id;
    }
    return 0;
}

bool HistoryOpening::pageApplied(const QJsonArray &items)
{
    if (!m_walking)
        return false;
    ++m_pages;
    const bool reached = take(items);
    // An empty page ends the walk as well, since asking on would bring nothing more.
    if (reached || items.isEmpty() || !m_model->canLoad() || m_pages >= kMaxPages) {
        if (!reached && m_pages >= kMaxPages)
            qCInfo(lcConversationSync)
                << "the history opens short of its first unread message after" << m_pages << "pages";
        finish();
        return false;
    }
    return true;
}

void HistoryOpening::stop()
{
    if (m_walking)
        finish();
}

void HistoryOpening::finish()
{
    // Cleared before the view and the listeners are called, so a stop() made from there finds no
    // walk to end a second time.
    m_walking = false;
    const int found = target();
    m_unread.clear();
    int row = -1;
    if (found != 0) {
        row = m_model->markNewMessages(found);
        // When no line could be set, the message's own row serves; -1 is left for nothing found.
        if (row < 0)
            row = m_model->rowOf(found);
    }
    m_view->openAtRow(row);
    emit opened(found);
}
