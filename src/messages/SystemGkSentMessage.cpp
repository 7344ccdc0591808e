/*
 * Tells who restored whose access to the history. Each contact is kept twice, as a guarded pointer
 * and as plain values copied at construction; createWidget() picks the sentence from the copied
 * ids and flags and takes just the names from the live contacts, where they still exist.
 */
#include "SystemGkSentMessage.h"

#include "SystemRowParts.h"
#include "ZK_User.h"

namespace {

SystemGkSentMessage::GkSentInfo makeInfo(const ZK_User *from, const ZK_User *to)
{
    SystemGkSentMessage::GkSentInfo info;
    info.from = from;
    info.to = to;
    // Without a contact the id stays -1, the flag false and the name empty; createWidget() and
    // getUserId() rely on that -1.
    if (from) {
        info.fromId = from->id();
        info.fromIsMe = from->isMe();
        info.fromName = from->name();
    }
    if (to) {
        info.toId = to->id();
        info.toIsMe = to->isMe();
        info.toName = to->name();
    }
    return info;
}

// The contact's current name while it exists, else the name it had.
QString nameOf(const QPointer<const ZK_User> &user, const QString &fallback)
{
    return user ? user->name() : fallback;
}

} // namespace

SystemGkSentMessage::SystemGkSentMessage(int id, const QDateTime &time, const ZK_User *from,
                                         const ZK_User *to)
    : BaseSystemMessage(BaseSystemMessage::GkSent, id, time, QVariant::fromValue(makeInfo(from, to)))
{
}

SystemGkSentMessage::GkSentInfo SystemGkSentMessage::sentInfo() const
{
    const QVariant value = info();
    return value.canConvert<GkSentInfo>() ? value.value<GkSentInfo>() : GkSentInfo();
}

int SystemGkSentMessage::getUserId() const
{
    return sentInfo().toId;
}

QWidget *SystemGkSentMessage::createWidget()
{
    const GkSentInfo sent = sentInfo();
    const QString from = nameOf(sent.from, sent.fromName);
    const QString to = nameOf(sent.to, sent.toName);
    QString text;
    // The order decides: no sender gives the impersonal text whoever received, and the user as
    // sender comes before the user as receiver. The last branch passes both names in one arg()
    // call, so a "%2" inside the first name is not taken for a place marker.
    if (sent.fromId < 0)
        text = QObject::tr("Доступ к истории переписки был восстановлен");
    else if (sent.fromIsMe)
        text = QObject::tr("Вы восстановили %1 доступ к истории переписки").arg(to);
    else if (sent.toIsMe)
        text = QObject::tr("%1 восстановил вам доступ к истории переписки").arg(from);
    else
        text = QObject::tr("%1 восстановил %2 доступ к истории переписки").arg(from, to);
    return SystemRowParts::textRow(text);
}
