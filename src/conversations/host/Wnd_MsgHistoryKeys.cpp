#include "Wnd_MsgHistory.h"

#include "ContactList.h"
#include "Json.h"
#include "ReceivedGroupKeys.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QPointer>
#include <QTabWidget>

namespace Json = QuorvelCommon::Json;

// "gk_sent": keys handed over in the dialog. Keys for the user are stored
// whether or not the dialog is open (only versions not held yet); an open
// page is rebuilt so that it decrypts with them. The user's own hand-over
// shows as a row.
void Wnd_MsgHistory::sendGKMsg(QJsonObject *event)
{
    const int from = Json::toInt(event->value(QLatin1String("from")));
    const int to = Json::toInt(event->value(QLatin1String("to")));
    bool changed = false;
    if (store()->isMyId(to) && !store()->isMyId(from))
        changed = ReceivedGroupKeys::applyToDialog(store()->findUserById(from), *event, *crypt());
    QPointer<Wnd_MsgHistory> host(this);
    sendToFrom(event, from, to, [host, event, changed](UserMessageWidget *pane, bool incoming, bool seen) {
        if (!incoming)
            pane->GKSent(event, seen);
        else if (changed && host)
            host->rebuildPage(pane, pane->getUser());
    });
}

// "chat_gk_sent": the same for a group chat, version by version.
void Wnd_MsgHistory::sendChatGKmsg(QJsonObject *event)
{
    const int from = Json::toInt(event->value(QLatin1String("from")));
    bool changed = false;
    if (!store()->isMyId(from))
        changed = ReceivedGroupKeys::applyToChat(
            store()->findChatById(Json::toInt(event->value(QLatin1String("chat_id")))), *event, *crypt());
    QPointer<Wnd_MsgHistory> host(this);
    sendChatToFrom(event, from, [host, event, changed](ChatWidget *pane, bool direction, bool seen) {
        if (!direction)
            pane->GKSent(event, seen);
        else if (changed && host)
            host->rebuildPage(pane, pane->chat());
    });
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
