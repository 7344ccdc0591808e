#include "HistoryLoadAround.h"

#include "ChatModel.h"
#include "messages_logging.h"

#include <QTimer>

#include <utility>

HistoryLoadAround::HistoryLoadAround(ChatModel *model, std::function<void()> askOlder, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_askOlder(std::move(askOlder))
{
}

void HistoryLoadAround::seek(int messageId)
{
    m_context = 0;
    m_target = messageId > 0 ? messageId : 0;
    if (!m_target || !m_model)
        return;
    if (!settle() && !m_model->isLoading() && m_model->rowCount() > 0)
        m_askOlder();
}

void HistoryLoadAround::cancel()
{
    m_target = 0;
    m_context = 0;
}

void HistoryLoadAround::pageApplied()
{
    if (m_context) {
        // The page before the message is in: shown now, as the view stands after it.
        emit found(std::exchange(m_context, 0));
        return;
    }
    if (!m_target || !m_model)
        return;
    if (!settle() && !m_model->isLoading())
        m_askOlder();
}

bool HistoryLoadAround::settle()
{
    const int target = m_target;
    if (m_model->contains(target)) {
        m_target = 0;
        // The page that brought it may end at it: the one before it too, so
        // that it is seen with what led up to it. It is shown once that page
        // is in (the view keeps its place while a page comes, and would move
        // it out of sight), or after a while if the page never comes.
        if (m_model->oldestNumberedId() == target && m_model->canLoad() && !m_model->isLoading()) {
            m_context = target;
            QTimer::singleShot(kContextWait, this, [this, target] {
                if (m_context == target) {
                    m_context = 0;
                    emit found(target);
                }
            });
            m_askOlder();
            return true;
        }
        emit found(target);
        return true;
    }
    const int oldest = m_model->oldestNumberedId();
    const bool passed = oldest > 0 && oldest < target;
    // Nothing older comes, or the place where it would stand is held without it.
    if (passed || (!m_model->canLoad() && !m_model->isLoading() && m_model->rowCount() > 0)) {
        qCInfo(lcChatModel) << "HistoryLoadAround: message" << target << "is not in the history";
        m_target = 0;
        emit notFound(target);
        return true;
    }
    return false;
}
