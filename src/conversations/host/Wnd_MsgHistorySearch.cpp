// What message search needs of the open conversations: the texts they have
// loaded (searched when there is no index).

#include "Wnd_MsgHistory.h"

#include "ChatModel.h"
#include "ChatWidget.h"
#include "UserMessageWidget.h"
#include "UserSimpleMessage.h"

#include <QTabWidget>

namespace {

void collectTexts(const ChatModel *model, const ConversationRef &conversation, QVector<IndexedMessage> &texts)
{
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const BaseMessage *record : model->messagesAt(row)) {
            // Plain texts the server numbered: no self-destructing ones, no pending own rows.
            const auto *text = dynamic_cast<const UserSimpleMessage *>(record);
            if (!text || text->id() <= 0)
                continue;
            texts.append(
                {conversation, text->id(), text->senderId(), text->time().toSecsSinceEpoch(), text->text()});
        }
    }
}

} // namespace

QVector<IndexedMessage> Wnd_MsgHistory::loadedTexts(const SearchScope &scope) const
{
    QVector<IndexedMessage> texts;
    for (int index = 0; index < m_tabs->count(); ++index) {
        ConversationRef conversation;
        const ChatModel *model = nullptr;
        if (const UserMessageWidget *dialog = dialogPane(index)) {
            conversation = {ConversationRef::Kind::Dialog, dialog->peerId()};
            model = dialog->model();
        } else if (const ChatWidget *chat = chatPane(index)) {
            conversation = {ConversationRef::Kind::Chat, chat->chatId()};
            model = chat->model();
        }
        if (conversation.isValid() && (scope.isEverywhere() || scope.conversation == conversation))
            collectTexts(model, conversation, texts);
    }
    return texts;
}
