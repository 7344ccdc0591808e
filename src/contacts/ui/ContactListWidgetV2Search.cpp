// The panel's search: local sections from the store, a server section from
// the answer of the server search.

#include "ContactListModel.h"
#include "ContactListRows.h"
#include "ContactListWidgetV2.h"
#include "Parameters.h"
#include "SearchList.h"
#include "SearchProxyModel.h"
#include "SearchResultSpeech.h"
#include "ZKSearchLineEdit.h"
#include "ZK_Chat.h"
#include "ZK_SearchItem.h"
#include "ZK_User.h"

#include <QStandardItemModel>

namespace {

// Stored in SectionRole of the search rows and read back to count results and to tell message rows
// from name rows. Headers are built with the section of their group, so a group can be found
// together with its header.
enum Section { ChatsSection = 0, LocalSection = 1, ServerSection = 2, MessagesSection = 3 };

// Contacts whose name contains the text, whose login is the text, or whose
// login contains it while logins are shown; never the signed-in user.
QList<ZK_User *> matchingContacts(ContactList *store, const QString &lower, bool hiddenLogins)
{
    QList<ZK_User *> found;
    // The lists returned here and by matchingChats hold the store's own objects, not copies. The
    // text must already be lower case.
    for (ZK_User *user : store->contacts()) {
        if (!store->isMyId(user->id()) && user->matchesSearch(lower, hiddenLogins))
            found.append(user);
    }
    return found;
}

QList<ZK_Chat *> matchingChats(ContactList *store, const QString &lower)
{
    QList<ZK_Chat *> found;
    // Only the chat's name is lowered here, so a search text with capitals would find nothing. A
    // chat is matched by its name alone.
    for (ZK_Chat *chat : store->chats())
        if (chat->name().toLower().contains(lower))
            found.append(chat);
    return found;
}

// The rows found in each group of the search list.
SearchResultSpeech::Counts countsOf(const QStandardItemModel *model)
{
    SearchResultSpeech::Counts counts;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Headers carry a section too, so they are left out first: a header with three contacts
        // under it counts as three, not four.
        const QStandardItem *item = model->item(row);
        if (item->data(ContactListWidgetV2::TypeRole).toInt() == ContactListWidgetV2::HeaderItem)
            continue;
        switch (item->data(ContactListWidgetV2::SectionRole).toInt()) {
        case LocalSection:
            ++counts.contacts;
            break;
        case ChatsSection:
            ++counts.chats;
            break;
        case ServerSection:
            ++counts.onServer;
            break;
        case MessagesSection:
            ++counts.messages;
            break;
        default:
            break;
        }
    }
    return counts;
}

} // namespace

// Runs on each change of the search text. It tells the speech helper and asks for messages, then
// fills the model with local matches, switches to Search mode and, for a long enough text, asks
// the server. Server and message results are appended later by the two methods that take the
// answers.
void ContactListWidgetV2::searchLineEditChanged(const QString &text)
{
    if (!m_searchSpeech) {
        // Created at the first change, which is why setMessageHits() tests the pointer. The counts
        // are passed as a function, so each call sees the rows the model holds at that moment.
        m_searchSpeech = new SearchResultSpeech(this, [this] { return countsOf(m_searchModel); });
        connect(m_searchSpeech, &SearchResultSpeech::said, this, &ContactListWidgetV2::showEmptyResultNotice);
    }
    m_searchSpeech->typed(text);
    showEmptyResultNotice();
    emit sgSearchMessages(text);
    if (text.isEmpty()) {
        // An empty text restores the earlier mode only if a search was running; clearing a line
        // that started no search leaves the mode alone.
        if (m_searching) {
            m_searching = false;
            setMode(m_previousMode);
        }
        return;
    }
    m_searching = true;

    const QString lower = text.toLower();
    const bool hiddenLogins = parameters()->getHiddenLogin();
    const int own = ownId();
    QList<QStandardItem *> rows;

    QList<ZK_User *> contacts;
    // The store comes through a callback that writes to locals by reference, so it has to run
    // before emit returns. If nobody answers, or the store is null, the list stays empty and its
    // section is left out.
    emit sgGetLocalSearch([&](ContactList *store) {
        if (store)
            contacts = matchingContacts(store, lower, hiddenLogins);
    });
    if (!contacts.isEmpty()) {
        // One place more than the contacts, for the header.
        rows.reserve(contacts.size() + 1);
        rows.append(ContactListRows::headerRow(tr("Найдено локально"), LocalSection, contacts.size()));
        for (const ZK_User *user : qAsConst(contacts))
            rows.append(ContactListRows::searchContactRow(user, own, LocalSection));
    }

    QList<ZK_Chat *> chats;
    emit sgGetLocalSearch([&](ContactList *store) {
        if (store)
            chats = matchingChats(store, lower);
    });
    if (!chats.isEmpty()) {
        rows.append(ContactListRows::headerRow(tr("Чаты"), ChatsSection, chats.size()));
        for (const ZK_Chat *chat : qAsConst(chats)) {
            QStandardItem *row = ContactListRows::chatRow(chat, own, hiddenLogins);
            // chatRow() is given no section, so it is set here; countsOf() files the row under
            // chats by it.
            row->setData(int(ChatsSection), SectionRole);
            rows.append(row);
        }
    }
    // Called with an empty list as well, so the matches of the previous text do not stay when the
    // new one finds nothing.
    m_searchModel->replaceRows(rows);

    if (m_mode != Search)
        setMode(Search);
    m_searchProxy->sort(0, Qt::AscendingOrder);
    // With a search length of 3, "ab" stays a local search and "abc" also goes to the server.
    if (text.size() >= parameters()->getSearchLength())
        emit sgGetGlobalSearch(text);
}

void ContactListWidgetV2::setGlobalSearchResponse(const SearchList &list)
{
    // The answer arrives later than the request; if the user has left Search mode meanwhile, it is
    // dropped.
    if (m_mode != Search || list.isEmpty())
        return;
    const int own = ownId();
    QList<QStandardItem *> rows;
    // Without items the users of the answer serve as a fallback, shown only when the model holds
    // no name rows yet.
    if (list.items.isEmpty()) {
        // Found messages are no names: the server's users show when no name was found here.
        int nameRows = 0;
        // Headers of name sections are counted too, which does no harm: the sum is only compared
        // with 0, and a header comes with rows.
        for (int row = 0; row < m_searchModel->rowCount(); ++row)
            nameRows += m_searchModel->item(row)->data(SectionRole).toInt() != MessagesSection ? 1 : 0;
        if (nameRows == 0 && !list.users.isEmpty()) {
            rows.append(ContactListRows::headerRow(tr("Найдено Глобально"), ServerSection, 0));
            for (const ZK_User *user : list.users)
                rows.append(ContactListRows::searchContactRow(user, own, ServerSection));
        }
    } else {
        rows.append(ContactListRows::headerRow(tr("Найдено Глобально"), ServerSection, list.items.size()));
        for (const ZK_SearchItem *item : list.items)
            rows.append(ContactListRows::searchHitRow(item->id(), item->name(), own));
    }
    if (rows.isEmpty())
        return;
    // appendRows() makes each item a row of its own, whereas appendRow() with a list would lay
    // them side by side as columns. The model owns the items from here on.
    m_searchModel->invisibleRootItem()->appendRows(rows);
    m_searchProxy->sort(0, Qt::AscendingOrder);
}

void ContactListWidgetV2::setMessageHits(const QString &text, const QVector<MessageHitRow> &rows,
                                         bool loadedOnly)
{
    // An answer for "an" that comes when the line already reads "anna" is dropped, so late hits
    // never mix with those of a newer text.
    if (m_mode != Search || text != m_searchLine->text())
        return;
    // The group of an earlier answer gives way.
    for (int row = m_searchModel->rowCount() - 1; row >= 0; --row) {
        // The walk goes from the bottom up because removing a row shifts those below it; the
        // indexes still to be visited stay right. The header goes too, since it carries the same
        // section.
        if (m_searchModel->item(row)->data(SectionRole).toInt() == MessagesSection)
            m_searchModel->removeRow(row);
    }
    // An empty answer has still removed the earlier group, and the speech helper is told that the
    // messages for this text are in.
    if (rows.isEmpty()) {
        if (m_searchSpeech)
            m_searchSpeech->messagesPlaced(text);
        return;
    }
    QList<QStandardItem *> items;
    items.reserve(rows.size() + 1);
    items.append(ContactListRows::headerRow(
        loadedOnly ? tr("Сообщения (только загруженные в открытых беседах)") : tr("Сообщения"),
        MessagesSection, rows.size()));
    for (const MessageHitRow &hit : rows)
        items.append(ContactListRows::messageRow(hit));
    m_searchModel->invisibleRootItem()->appendRows(items);
    m_searchProxy->sort(0, Qt::AscendingOrder);
    // Told after the rows are in the model, so that counting them now includes the new hits.
    if (m_searchSpeech)
        m_searchSpeech->messagesPlaced(text);
}

void ContactListWidgetV2::updateLocalSearchList(ZK_User *user)
{
    if (m_mode != Search)
        return;
    // Takes the user's row out of the results; a user who is not among them changes nothing.
    if (QStandardItem *item = findItem(user, UserItem, m_searchModel))
        m_searchModel->removeRow(item->row());
}
