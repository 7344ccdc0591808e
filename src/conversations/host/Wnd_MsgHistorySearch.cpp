// What message search needs of the open conversations: the texts they have
// loaded (searched when there is no index); and Ctrl+F in one of them.

#include "Wnd_MsgHistory.h"

#include "ChatModel.h"
#include "ChatView.h"
#include "ChatWidget.h"
#include "ConversationFindBar.h"
#include "FoundMessageMark.h"
#include "MessageSearch.h"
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

void Wnd_MsgHistory::setMessageSearch(MessageSearch *search)
{
    m_search = search;
}

bool Wnd_MsgHistory::openFindBar(QWidget *focus)
{
    const int index = m_tabs->currentIndex();
    QWidget *pane = nullptr;
    ConversationRef conversation;
    ChatView *view = nullptr;
    std::function<void(int, bool)> open;
    if (UserMessageWidget *dialog = dialogPane(index)) {
        pane = dialog;
        conversation = {ConversationRef::Kind::Dialog, dialog->peerId()};
        view = dialog->view();
        open = [guard = QPointer<UserMessageWidget>(dialog)](int id, bool focusIt) {
            if (guard)
                guard->openAtMessage(id, focusIt);
        };
    } else if (ChatWidget *chat = chatPane(index)) {
        pane = chat;
        conversation = {ConversationRef::Kind::Chat, chat->chatId()};
        view = chat->view();
        open = [guard = QPointer<ChatWidget>(chat)](int id, bool focusIt) {
            if (guard)
                guard->openAtMessage(id, focusIt);
        };
    }
    if (!pane || !view || !conversation.isValid() || !focus || !(pane == focus || pane->isAncestorOf(focus))
        || !pane->isVisible())
        return false;
    ConversationFindBar *bar = ConversationFindBar::existing(view);
    if (!bar) {
        bar = ConversationFindBar::of(view, m_search, conversation);
        connect(bar, &ConversationFindBar::showMessage, bar, [open](int id) { open(id, false); });
        connect(bar, &ConversationFindBar::closed, bar, [view = QPointer<ChatView>(view)](int lastShown) {
            // The keyboard goes to the message last shown (else the bar gives it back).
            if (view && lastShown > 0)
                FoundMessageMark::show(view, lastShown);
        });
    }
    bar->open();
    return true;
}
