#include "HistoryLoadAround.h"

#include "BaseMessage.h"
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
    m_quoteReply = 0;
    m_target = messageId > 0 ? messageId : 0;
    if (!m_target || !m_model)
        return;
    if (!settle() && !m_model->isLoading() && m_model->rowCount() > 0)
        m_askOlder();
}

void HistoryLoadAround::seekQuoted(const ReplyQuote &quote, int replyId, const QDateTime &replyTime)
{
    seek(0);
    if (!quote.isValid() || !replyId || !m_model)
        return;
    m_quote = quote;
    m_quoteReply = replyId;
    m_quoteMinute = quote.minuteBefore(replyTime.isValid() ? replyTime : QDateTime::currentDateTime());
    if (!settleQuote() && !m_model->isLoading() && m_model->rowCount() > 0)
        m_askOlder();
}

bool HistoryLoadAround::seekQuoteOf(int replyId)
{
    const BaseMessage *reply = m_model ? m_model->record(replyId) : nullptr;
    const ReplyQuote quote = ReplyQuote::of(reply);
    if (!quote.isValid())
        return false;
    seekQuoted(quote, replyId, reply->time());
    return true;
}

int HistoryLoadAround::quotedHeld(bool *exact) const
{
    *exact = false;
    int sameMinute = 0;
    // Newest first: the latest message of that minute is the one answered
    // when the text does not tell them apart.
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        const QVector<BaseMessage *> &records = m_model->messagesAt(row);
        for (auto it = records.crbegin(); it != records.crend(); ++it) {
            const BaseMessage *record = *it;
            if (record->id() <= 0 || record->id() == m_quoteReply
                || (m_quoteReply > 0 && record->id() > m_quoteReply) || !m_quote.sameAuthorAndMinute(record))
                continue;
            if (m_quote.sameText(record)) {
                *exact = true;
                return record->id();
            }
            if (!sameMinute)
                sameMinute = record->id();
        }
    }
    return sameMinute;
}

bool HistoryLoadAround::settleQuote()
{
    const int replyId = m_quoteReply;
    const BaseMessage *oldest = m_model->record(m_model->oldestNumberedId());
    // Everything of that minute is held once the oldest message held is older.
    const bool passed
        = m_quoteMinute.isValid() && oldest && oldest->time().isValid() && oldest->time() < m_quoteMinute;
    const bool ended = !m_model->canLoad() && !m_model->isLoading() && m_model->rowCount() > 0;
    bool exact = false;
    const int found = quotedHeld(&exact);
    // Another message of that minute may still be the one with the quoted text.
    if (found && (exact || passed || ended)) {
        m_quoteReply = 0;
        seek(found);
        return true;
    }
    if (passed || ended || !m_quoteMinute.isValid()) {
        qCInfo(lcChatModel) << "HistoryLoadAround: the message reply" << replyId
                            << "answers is not in the history";
        m_quoteReply = 0;
        emit quoteNotFound(replyId);
        return true;
    }
    return false;
}

void HistoryLoadAround::cancel()
{
    m_quoteReply = 0;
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
    if (m_quoteReply && m_model) {
        if (!settleQuote() && !m_model->isLoading())
            m_askOlder();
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
