#include "ConversationCatchUp.h"

#include "BaseMessage.h"
#include "ChatModel.h"
#include "ZKTextEdit.h"

bool ConversationCatchUp::loseLink(ConversationSync &sync, ChatModel &model, int newestShownId)
{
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
    sync.restore();
    if (olderWanted)
        askOlder();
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
    for (auto it = confirmed.cbegin(); it != confirmed.cend(); ++it) {
        BaseMessage *record = convert(it.value());
        if (!record)
            continue;
        shown(record);
        model.replaceMessage(it.key(), record);
    }
}

void ConversationCatchUp::returnLostTexts(ConversationSync &sync, ChatModel &model, ZKTextEdit &editor,
                                          const std::function<void()> &lost)
{
    for (const ConversationSync::OwnText &text : sync.takeLostTexts()) {
        lost();
        model.deleteMessage(text.localId);
        const QString typed = editor.toPlainText();
        editor.setPlainText(typed.isEmpty() ? text.plain : typed + QLatin1Char('\n') + text.plain);
    }
}

bool ConversationCatchUp::comesWithOlderPage(const ChatModel &model, const QString &oldestReadId, int id)
{
    const int oldest = oldestReadId.toInt();
    return id > 0 && oldest > 0 && id < oldest && model.canLoad();
}
