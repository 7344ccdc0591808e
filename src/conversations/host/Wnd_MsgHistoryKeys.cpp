#include "Wnd_MsgHistory.h"

#include "ContactList.h"
#include "HandedOverKeys.h"
#include "Json.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QPointer>
#include <QTabWidget>

namespace Json = QuorvelCommon::Json;

HandedOverKeys *Wnd_MsgHistory::handedOverKeys()
{
    if (!m_handedOverKeys) {
        m_handedOverKeys = new HandedOverKeys(store(), crypt(), this);
        connect(m_handedOverKeys, &HandedOverKeys::applied, this, [this](ZKBaseChat *record, bool changed) {
            if (changed)
                rebuildPageOf(record);
        });
    }
    return m_handedOverKeys;
}

// "gk_sent": keys handed over in the dialog. Keys for the user are stored
// whether or not the dialog is open (only versions not held yet), once they
// are unwrapped off the GUI thread; an open page is then rebuilt so that it
// decrypts with them. The user's own hand-over shows as a row.
void Wnd_MsgHistory::sendGKMsg(QJsonObject *event)
{
    const int from = Json::toIdOrZero(event->value(QLatin1String("from")));
    const int to = Json::toIdOrZero(event->value(QLatin1String("to")));
    if (store()->isMyId(to) && !store()->isMyId(from))
        handedOverKeys()->applyToDialog(from, *event);
    sendToFrom(event, from, to, [event](UserMessageWidget *pane, bool incoming, bool seen) {
        if (!incoming)
            pane->GKSent(event, seen);
    });
}

// "chat_gk_sent": the same for a group chat, version by version.
void Wnd_MsgHistory::sendChatGKmsg(QJsonObject *event)
{
    const int from = Json::toIdOrZero(event->value(QLatin1String("from")));
    if (!store()->isMyId(from))
        handedOverKeys()->applyToChat(Json::toIdOrZero(event->value(QLatin1String("chat_id"))), *event);
    sendChatToFrom(event, from, [event](ChatWidget *pane, bool direction, bool seen) {
        if (!direction)
            pane->GKSent(event, seen);
    });
}

void Wnd_MsgHistory::rebuildPageOf(ZKBaseChat *record)
{
    if (auto *user = qobject_cast<ZK_User *>(record)) {
        const int index = findUserIndex(user);
        if (index != -1)
            rebuildPage(dialogPane(index), user);
    } else if (auto *chat = qobject_cast<ZK_Chat *>(record)) {
        const int index = findChatIndex(chat);
        if (index != -1)
            rebuildPage(chatPane(index), chat);
    }
}

void Wnd_MsgHistory::rebuildPage(QWidget *pane, ZKBaseChat *record)
{
    const bool wasCurrent = m_tabs->currentWidget() == pane;
    QPointer<ZKBaseChat> kept(record);
    if (wasCurrent)
        showPlaceholder();
    removePage(pane);
    if (wasCurrent && kept)
        openChat(kept, false);
}
