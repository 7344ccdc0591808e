// The hub's side of message search: the history walk's pages go through the
// conversation host's ledger (no pane takes them), every page the host
// takes is indexed, the search field's "Сообщения" group is filled from
// the answers, and without an index search covers the open panes.

#include "ContactChatFlow.h"

#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "MessageMatcher.h"
#include "MessageSearch.h"
#include "UserPrompt.h"
#include "WSClient.h"
#include "Wnd_MsgHistory.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

namespace {

// Found messages the group shows at most.
constexpr int kMessageHits = 50;

} // namespace

// Wires search, host and contact list together, so the host must exist by now: without it or the
// search service the method returns before the first connection and the list gets no message hits.
// Connections to lambdas cannot be made unique, so a second call would double each page request
// and each answer.
void ContactChatFlow::setupSearch()
{
    MessageSearch *search = m_services.search;
    Wnd_MsgHistory *host = msgHistory();
    if (!search || !host)
        return;
    // The host is the receiver as well as the captured pointer, so this connection ends with it
    // and the lambda cannot run on a dead host.
    connect(search, &MessageSearch::wantPage, host,
            [host](const ConversationRef &conversation, int beforeId, int count) {
                host->askWalkPage(conversation.kind == ConversationRef::Kind::Chat, conversation.id, beforeId,
                                  count);
            });
    host->setMessageSearch(search);
    connect(host, &Wnd_MsgHistory::sgGetWalkPage, m_link, &WSClient::loadHistoryPage);
    connect(host, &Wnd_MsgHistory::historyPageTaken, search,
            [search](bool chat, int id, const QJsonArray &items, bool forWalk) {
                search->takeHistoryPage(
                    {chat ? ConversationRef::Kind::Chat : ConversationRef::Kind::Dialog, id}, items, forWalk);
            });
    // This is a stored function, not a connection, so nothing drops it when the host is destroyed.
    // The guarded pointer then turns null and the search gets an empty list.
    search->setLoadedMessages([guard = QPointer<Wnd_MsgHistory>(host)](const SearchScope &scope) {
        return guard ? guard->loadedTexts(scope) : QVector<IndexedMessage>();
    });

    // A hit whose message the server no longer has: it leaves the index, and the person hears why.
    connect(host, &Wnd_MsgHistory::sgMessageNotFound, search,
            [search, host](bool chat, int conversationId, int messageId) {
                search->messageGone(
                    {chat ? ConversationRef::Kind::Chat : ConversationRef::Kind::Dialog, conversationId},
                    messageId);
                UserPrompt::information(
                    host, tr("Поиск по сообщениям"),
                    tr("Этого сообщения больше нет: его удалили. Оно убрано из результатов "
                       "поиска."));
            });

    ContactListWidgetV2 *list = m_listWidget;
    // The answered signal goes to everyone connected to it. The channel number, fixed here and
    // captured by both lambdas below, marks which answers belong to the contact list.
    const int channel = search->newChannel();
    // Text of nothing but white space starts no search; other text is passed on as typed,
    // untrimmed.
    connect(list, &ContactListWidgetV2::sgSearchMessages, search, [search, channel](const QString &text) {
        if (!text.trimmed().isEmpty())
            search->search(channel, text, SearchScope::everywhere(), kMessageHits);
    });
    connect(search, &MessageSearch::answered, list, [this, channel](int from, const SearchAnswer &answer) {
        if (from != channel || !m_listWidget)
            return;
        QVector<MessageHitRow> rows;
        rows.reserve(answer.hits.size());
        for (const SearchHit &hit : answer.hits)
            rows.append(messageRow(hit));
        m_listWidget->setMessageHits(answer.text, rows, answer.loadedOnly);
    });
}

// Looks among the contacts first, then among users known only through a chat. An id that neither
// holds still gives a readable label, for example "Пользователь 42" for 42 when untranslated.
QString ContactChatFlow::authorName(int userId) const
{
    if (ZK_User *user = m_store->findUserById(userId))
        return user->name();
    if (ZK_User *member = m_store->findOnlyForChatUser(userId))
        return member->name();
    return tr("Пользователь %1").arg(userId);
}

// An unknown chat gives an empty name, while an unknown dialog partner gets the numbered label of
// authorName.
QString ContactChatFlow::conversationName(const ConversationRef &conversation) const
{
    if (conversation.kind == ConversationRef::Kind::Chat) {
        const ZK_Chat *chat = m_store->findChatById(conversation.id);
        return chat ? chat->name() : QString();
    }
    // A dialog carries the other user's id, so the own id means the conversation with oneself.
    // This must be tested before authorName, which would give a person's name instead.
    if (m_store->isMyId(conversation.id))
        return tr("Favorites");
    return authorName(conversation.id);
}

MessageHitRow ContactChatFlow::messageRow(const SearchHit &hit) const
{
    MessageHitRow row;
    row.chat = hit.message.conversation.kind == ConversationRef::Kind::Chat;
    row.conversationId = hit.message.conversation.id;
    row.messageId = hit.message.messageId;
    row.author = authorName(hit.message.authorId);
    row.conversation = conversationName(hit.message.conversation);
    row.time = QDateTime::fromSecsSinceEpoch(hit.message.time);
    // The hit's marks go in with the full text, but the row shows the snippet. The marks copied
    // below are therefore the snippet's own, since positions in the full text need not fit the
    // shortened one.
    const MessageMatcher::Snippet snippet = MessageMatcher::snippet(hit.message.text, hit.marks);
    row.snippet = snippet.text;
    for (const TextRange &mark : snippet.marks)
        row.marks.append({mark.start, mark.length});
    return row;
}

// Without a conversation host the request is dropped silently.
void ContactChatFlow::openConversationAt(ZKBaseChat *chat, int messageId)
{
    if (Wnd_MsgHistory *host = msgHistory())
        host->openChatAt(chat, messageId);
}

// False when there is no host or the host did not open the bar, so the caller can tell that
// nothing took the request.
bool ContactChatFlow::openFindBar(QWidget *focus)
{
    Wnd_MsgHistory *host = msgHistory();
    return host && host->openFindBar(focus);
}
