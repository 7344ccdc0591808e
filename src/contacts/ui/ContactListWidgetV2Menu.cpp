// The panel's context menu: entries by row kind and mode, each emitting one
// of the panel's signals; destructive entries ask first.

#include "ContactListWidgetV2.h"
#include "QuietMenuEntries.h"
#include "UserPrompt.h"
#include "ZKSearchLineEdit.h"

#include <QAbstractProxyModel>
#include <QMenu>

// One menu object serves every request. It is emptied, the view's index is turned into a row of
// the source model, and that row's TypeRole picks the method that fills the menu. Row kinds
// without a case, headers among them, add no entries.
void ContactListWidgetV2::contextMenuShow(const QModelIndex &index, const QPoint &pos)
{
    // QMenu::clear() deletes the actions the menu owns but leaves submenus alive as child widgets,
    // so the "move to group" submenu of the last request would pile up on each call. Direct
    // children suffice: deeper submenus are deleted along with their parent.
    qDeleteAll(m_menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly));
    // Clearing comes before the check of the row, so a request without one leaves no entries from
    // the row asked about before.
    m_menu->clear();
    const QModelIndex row = sourceIndexOf(index);
    // A request without a row offers nothing (no action may run for id 0).
    if (!row.isValid())
        return;
    switch (row.data(TypeRole).toInt()) {
    case UserItem:
        addContactEntries(m_menu, row);
        break;
    case GroupItem:
        // Group rows get entries in Groups mode and in no other.
        if (m_mode == Groups)
            addGroupEntries(m_menu, row);
        break;
    case ChatItem:
        addChatEntries(m_menu, row);
        break;
    case SearchItem: {
        // The id is copied out of the row now. The lambda runs when the user picks the entry, by
        // which time the model may have changed and the index may be stale.
        const int id = row.data(IdRole).toInt();
        QAction *add = m_menu->addAction(tr("Добавить в контакт-лист"));
        // The action is also the context object, so the connection ends when the next request
        // deletes the action.
        connect(add, &QAction::triggered, add, [this, id] {
            emit sgAddContact(id, true);
            m_searchLine->clear();
        });
        break;
    }
    default:
        break;
    }
    m_menu->popup(pos);
}

void ContactListWidgetV2::addContactEntries(QMenu *menu, const QModelIndex &row)
{
    const int own = row.data(OwnIdRole).toInt();
    const int id = row.data(IdRole).toInt();
    const int auth = row.data(AuthTypeRole).toInt();
    const int group = row.data(GroupIdRole).toInt();
    // In these two modes a contact row also stands for a conversation, so history and unread
    // entries are added. For the signed-in user's own row in Chats they are the whole menu: clear
    // and mark as read.
    const bool conversation = m_mode == Chats || m_mode == Search;

    // Deleting a contact is not offered from the Chats list, nor for the signed-in user's own row.
    if (own != id && m_mode != Chats) {
        QAction *remove = menu->addAction(tr("Удалить"));
        connect(remove, &QAction::triggered, remove, [this, id] {
            if (UserPrompt::ask(this, tr("Удаление контакта"), tr("Вы уверены, что хотите удалить контакт?")))
                emit deleteContact(id);
        });
    }
    if (own != id) {
        QList<QPair<int, QString>> groups;
        // The answer comes through the callback, which writes to a local list by reference. The
        // receiver must therefore call it before emit returns, as a direct connection does; a
        // queued or stored callback would write to a dead variable. With no answer the submenu is
        // simply empty.
        emit sgGetGroupList(group, [&groups](int groupId, const QString &name) {
            groups.append({groupId, name});
        });
        auto *move = new QMenu(tr("Переместить в группу"), menu);
        // Each action carries its group id as data, and one handler on the submenu reads it back:
        // picking the entry with data 3 for contact 7 emits sgMoveUserToGroup(7, 3).
        for (const auto &entry : qAsConst(groups))
            move->addAction(entry.second)->setData(entry.first);
        connect(move, &QMenu::triggered, this,
                [this, id](QAction *action) { emit sgMoveUserToGroup(id, action->data().toInt()); });
        // addMenu() does not take ownership. The submenu belongs to the menu through the parent
        // given above, which is how the next request finds and deletes it.
        menu->addMenu(move);
    }
    if (conversation) {
        QAction *clear = menu->addAction(tr("Очистить переписку"));
        connect(clear, &QAction::triggered, clear, [this, id] {
            if (UserPrompt::ask(this, tr("Очистить переписку"),
                                tr("Вы уверены, что хотите очистить историю переписки?")))
                emit sgDeleteHistoryUser(id);
        });
        QAction *read = menu->addAction(tr("Пометить как прочитанное"));
        connect(read, &QAction::triggered, read, [this, id] { emit sgReadAll(id, {}); });
        if (own != id)
            addQuietEntries(menu, row);
    }
    if (own != id) {
        QAction *code = menu->addAction(tr("Код безопасности"));
        connect(code, &QAction::triggered, code, [this, id] { emit sgOpenSecurityCode(id); });
    }
    // Offered for each auth value except 1, in every mode, but not for the user's own row.
    if (own != id && auth != 1) {
        QAction *request = menu->addAction(tr("Запросить авторизацию"));
        connect(request, &QAction::triggered, request, [this, id] { emit sgUserSubscribeRequest(id); });
    }
}

void ContactListWidgetV2::addGroupEntries(QMenu *menu, const QModelIndex &row)
{
    const int id = row.data(IdRole).toInt();
    // Group id 0 gets no entries, so neither editing nor deleting can be started for it.
    if (id == 0)
        return;
    QAction *edit = menu->addAction(tr("Изменить"));
    connect(edit, &QAction::triggered, edit, [this, id] { emit sgGroupEditBox(id); });
    QAction *remove = menu->addAction(tr("Удалить"));
    connect(remove, &QAction::triggered, remove, [this, id] {
        if (UserPrompt::ask(this, tr("Удаление группы"), tr("Вы уверены, что хотите удалить группу?")))
            emit sgDeleteGroup(id);
    });
}

void ContactListWidgetV2::addChatEntries(QMenu *menu, const QModelIndex &row)
{
    const int own = row.data(OwnIdRole).toInt();
    const int id = row.data(IdRole).toInt();
    const int owner = row.data(OwnerIdRole).toInt();
    // Shared by the owner's "delete" and the member's "leave": both ask the same question and emit
    // the same signal. The lambda is copied into the connection and holds this and the id by
    // value, so it outlives this call.
    const auto deleteChat = [this, id] {
        if (UserPrompt::ask(this, tr("Удаление чата"), tr("Вы уверены, что хотите удалить чат?")))
            emit sgDeleteChat(id);
    };
    // With own id 5, a chat of owner 5 offers editing and deleting, while a chat of owner 9 offers
    // leaving.
    if (owner == own) {
        QAction *edit = menu->addAction(tr("Редактировать чат"));
        connect(edit, &QAction::triggered, edit, [this, id] { emit sgEditChatRequest(id); });
        QAction *remove = menu->addAction(tr("Удалить чат"));
        connect(remove, &QAction::triggered, remove, deleteChat);
    } else {
        QAction *leave = menu->addAction(tr("Покинуть чат"));
        connect(leave, &QAction::triggered, leave, deleteChat);
    }
    QAction *clear = menu->addAction(tr("Очистить переписку"));
    // Chats have signals of their own here and for marking as read; the contact entries with the
    // same captions emit sgDeleteHistoryUser and sgReadAll, which take a user id.
    connect(clear, &QAction::triggered, clear, [this, id] {
        if (UserPrompt::ask(this, tr("Очистить переписку"),
                            tr("Вы уверены, что хотите очистить историю переписки?")))
            emit sgClearChat(id);
    });
    QAction *read = menu->addAction(tr("Пометить как прочитанное"));
    connect(read, &QAction::triggered, read, [this, id] { emit sgReadAllChat(id, {}); });
    addQuietEntries(menu, row);
    QAction *info = menu->addAction(tr("Информация о чате"));
    connect(info, &QAction::triggered, info, [this, id] { emit sgOpenChatInfo(id); });
}

void ContactListWidgetV2::addQuietEntries(QMenu *menu, const QModelIndex &row)
{
    const int id = row.data(IdRole).toInt();
    // Called for contact and chat rows alike. The id alone does not tell a dialog from a group
    // chat, so the row's type goes into the lookup with it.
    const ContactList::TypeChat kind
        = row.data(TypeRole).toInt() == ChatItem ? ContactList::GroupChat : ContactList::Dialog;
    // A lookup is handed over instead of a chat pointer, so the chat is fetched from the store
    // when the lookup is called and no pointer is kept in the lambda.
    QuietMenuEntries::add(menu, m_quiet, [this, id, kind] { return store()->baseChatById(id, kind); });
}
