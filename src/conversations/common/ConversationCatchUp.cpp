/*
 * Carries a conversation pane over a break in the server link by moving state between its
 * ConversationSync and its ChatModel. loseLink and restoreLink frame the break; the other
 * functions swap local rows for the server's records, give unsent texts back to the editor, or
 * judge where a live message belongs. Nothing is kept here between calls, so the pane must
 * remember loseLink's result and pass it to restoreLink as olderWanted.
 */
#include "ConversationCatchUp.h"

#include "BaseMessage.h"
#include "ChatModel.h"
#include "Json.h"
#include "ZKTextEdit.h"

#include <QJsonArray>
#include <QSet>

bool ConversationCatchUp::loseLink(ConversationSync &sync, ChatModel &model, int newestShownId)
{
    // Called even when the model is not loading, because the sync must learn of the loss either
    // way. Either sign of an unfinished load, the sync's or the model's, makes the result true.
    const bool olderLost = sync.lose(newestShownId);
    if (!olderLost && !model.isLoading())
        return false;
    model.cancelLoading();
    return true;
}

bool ConversationCatchUp::restoreLink(ConversationSync &sync, bool olderWanted,
                                      const std::function<void()> &askOlder,
                                      const std::function<void(ConversationSync::HeldEvent &)> &deliver)
{
    // The link is marked as back before askOlder runs, so the request is made in the restored
    // state.
    sync.restore();
    if (olderWanted)
        askOlder();
    // When a refresh is due the held events are not taken out here: the method returns before the
    // loop that delivers them.
    if (sync.catchUpDue()) {
        sync.startRefresh();
        return true;
    }
    for (ConversationSync::HeldEvent &held : sync.takeHeld())
        deliver(held);
    return false;
}

void ConversationCatchUp::replaceConfirmed(ConversationSync &sync, ChatModel &model,
                                           const std::function<BaseMessage *(const QJsonObject &)> &convert,
                                           const std::function<void(BaseMessage *)> &shown)
{
    const QHash<int, QJsonObject> confirmed = sync.takeConfirmed();
    // A hash has no fixed order, so the rows are replaced in any order. That does no harm, as each
    // is found by its key, the id of the local row.
    for (auto it = confirmed.cbegin(); it != confirmed.cend(); ++it) {
        BaseMessage *record = convert(it.value());
        // With no record to put in, the local row stays as it is.
        if (!record)
            continue;
        shown(record);
        model.replaceMessage(it.key(), record);
    }
}

QVector<BaseMessage *> ConversationCatchUp::settleOwnTexts(ConversationSync &sync, ChatModel &model,
                                                           const QJsonArray &page, int ownId,
                                                           const QVector<BaseMessage *> &records,
                                                           const std::function<void(BaseMessage *)> &shown)
{
    if (sync.ownTextCount() == 0)
        return records;
    // Only items that made a record can take a row's place.
    QSet<int> recordIds;
    for (const BaseMessage *record : records)
        recordIds.insert(record->id());
    QJsonArray made;
    for (const QJsonValue &item : page) {
        if (recordIds.contains(
                QuorvelCommon::Json::toIdOrZero(item.toObject().value(QLatin1String("msg_id")))))
            made.append(item);
    }
    // Maps the server's message id to the id of the local row. With records 10, 11 and 12 and a
    // result of 11 to 5, record 11 replaces row 5, and 10 and 12 are returned.
    const QHash<int, int> confirmed = sync.confirmOwnTexts(made, ownId);
    if (confirmed.isEmpty())
        return records;
    QVector<BaseMessage *> rest;
    for (BaseMessage *record : records) {
        const auto local = confirmed.constFind(record->id());
        if (local == confirmed.constEnd()) {
            rest.append(record);
            continue;
        }
        shown(record);
        model.replaceMessage(*local, record);
    }
    return rest;
}

void ConversationCatchUp::returnLostTexts(ConversationSync &sync, ChatModel &model, ZKTextEdit &editor,
                                          const std::function<void()> &lost)
{
    for (const ConversationSync::OwnText &text : sync.takeLostTexts()) {
        lost();
        model.deleteMessage(text.localId);
        // Read anew on each pass, so several texts pile up in order: with "a" typed and "b" and
        // "c" lost, the editor ends with three lines a, b, c.
        const QString typed = editor.toPlainText();
        editor.setPlainText(typed.isEmpty() ? text.plain : typed + QLatin1Char('\n') + text.plain);
    }
}

bool ConversationCatchUp::comesWithOlderPage(const ChatModel &model, const QString &oldestReadId, int id)
{
    // An empty or non-numeric id becomes 0, and then no message counts as older. With 100 as the
    // oldest read, message 90 is left to its page only while the model can still load; otherwise
    // no page would bring it.
    const int oldest = oldestReadId.toInt();
    return id > 0 && oldest > 0 && id < oldest && model.canLoad();
}
