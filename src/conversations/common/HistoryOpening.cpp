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

// What the walk looks for, judged page by page.
class HistoryOpening::Goal
{
public:
    virtual ~Goal() = default;
    // One page, newest first; true once the walk has gone far enough.
    virtual bool take(const QJsonArray &items) = 0;
    // The message to open at, of those the model holds; 0 for none.
    virtual int target(const ChatModel &model) const = 0;
    // Whether the "new messages" line goes above it.
    virtual bool marksNew() const = 0;
};

class HistoryOpening::FirstUnread : public HistoryOpening::Goal
{
public:
    FirstUnread(int unreadCount, int ownId)
        : m_wanted(unreadCount)
        , m_ownId(ownId)
    {
    }

    bool take(const QJsonArray &items) override
    {
        for (const QJsonValue &value : items) {
            const QJsonObject item = value.toObject();
            const int id = idOf(item, "msg_id");
            const int from = idOf(item, "from");
            if (id <= 0 || from == 0 || from == m_ownId || intOf(item, "readed") != 0)
                continue;
            if (!m_unread.contains(id))
                m_unread.append(id);
        }
        return m_unread.size() >= m_wanted;
    }

    int target(const ChatModel &model) const override
    {
        QVector<int> ids = m_unread;
        std::sort(ids.begin(), ids.end());
        // The oldest unread message held (one past an undecryptable one is not).
        for (const int id : qAsConst(ids)) {
            if (model.contains(id))
                return id;
        }
        return 0;
    }

    bool marksNew() const override { return true; }

private:
    int m_wanted;
    int m_ownId;
    QVector<int> m_unread;
};

class HistoryOpening::Message : public HistoryOpening::Goal
{
public:
    explicit Message(int id)
        : m_id(id)
    {
    }

    bool take(const QJsonArray &items) override
    {
        for (const QJsonValue &value : items) {
            const int id = idOf(value.toObject(), "msg_id");
            if (id != 0 && id <= m_id)
                return true;
        }
        return false;
    }

    int target(const ChatModel &model) const override { return model.contains(m_id) ? m_id : 0; }
    bool marksNew() const override { return false; }

private:
    int m_id;
};

HistoryOpening::HistoryOpening(ChatView *view, ChatModel *model, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_model(model)
{
}

HistoryOpening::~HistoryOpening() = default;

void HistoryOpening::atFirstUnread(int unreadCount, int ownId)
{
    if (unreadCount <= 0)
        return;
    start(std::make_unique<FirstUnread>(unreadCount, ownId));
}

void HistoryOpening::atMessage(int messageId)
{
    if (messageId <= 0)
        return;
    start(std::make_unique<Message>(messageId));
}

void HistoryOpening::start(std::unique_ptr<Goal> goal)
{
    m_goal = std::move(goal);
    m_pages = 0;
    m_view->holdOpening();
}

bool HistoryOpening::pageApplied(const QJsonArray &items)
{
    if (!m_goal)
        return false;
    ++m_pages;
    const bool reached = m_goal->take(items);
    if (reached || items.isEmpty() || !m_model->canLoad() || m_pages >= kMaxPages) {
        if (!reached && m_pages >= kMaxPages)
            qCInfo(lcConversationSync)
                << "the history opens short of its message after" << m_pages << "pages";
        finish();
        return false;
    }
    return true;
}

void HistoryOpening::stop()
{
    if (m_goal)
        finish();
}

void HistoryOpening::finish()
{
    const std::unique_ptr<Goal> goal = std::move(m_goal);
    const int target = goal->target(*m_model);
    int row = -1;
    if (target != 0) {
        row = goal->marksNew() ? m_model->markNewMessages(target) : -1;
        if (row < 0)
            row = m_model->rowOf(target);
    }
    m_view->openAtRow(row);
    emit opened(target);
}
