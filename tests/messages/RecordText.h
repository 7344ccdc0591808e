/*
 * Turns a history record into a short string by choosing twice, first on the record's kind and
 * then on its user or system type, and casting to the class that goes with that tag. The casts are
 * static, so the type a record reports must match its real class. Optional flags become trailing
 * words such as " mine" or " active" and vanish when unset, so an expected string spells out only
 * what is set. recordTexts applies the same conversion to a whole container and keeps its order.
 */
#pragma once

// A one-line description of a history record, so tests compare records as text.

#include "BaseUserMessage.h"
#include "SystemCallMessage.h"
#include "SystemGkRequestMessage.h"
#include "SystemGkSentMessage.h"
#include "SystemKeyChangeMessage.h"
#include "SystemSubscribeAnswerMessage.h"
#include "SystemSubscribeRequestMessage.h"
#include "SystemUserNameMessage.h"
#include "UserFileMessage.h"
#include "UserSdMessage.h"
#include "UserSimpleMessage.h"

#include <QStringList>

// Only reads the record and takes no ownership. The type word comes first and the id second where
// the id is printed, which lets a caller cut the text down to those two. A sent text with id 5 and
// body m5 from user 7 named u7 gives "text 5 from 7 u7 sent [m5]".
inline QString recordText(const BaseMessage *m)
{
    if (!m)
        return QStringLiteral("null");
    const QString id = QString::number(m->id());
    // Unknown records are described by their raw info() and leave here, before a cast to a user or
    // system class.
    if (m->kind() == BaseMessage::Unknown)
        return QStringLiteral("unknown %1 %2").arg(id, m->info().toString());
    if (m->kind() == BaseMessage::User) {
        const auto *u = static_cast<const BaseUserMessage *>(m);
        const QString from = QStringLiteral(" from %1 %2").arg(u->senderId()).arg(u->senderName());
        switch (u->userType()) {
        case BaseUserMessage::Simple:
            // One arg() call with all five strings fills the places in a single pass, so a percent
            // sign in the message body is not taken for a place marker.
            return QStringLiteral("text %1%2 %3 [%4]%5")
                .arg(id, from,
                     u->readState() == BaseUserMessage::Read ? QStringLiteral("read")
                                                             : QStringLiteral("sent"),
                     static_cast<const UserSimpleMessage *>(u)->text(),
                     u->isFavorites() ? QStringLiteral(" fav") : QString());
        case BaseUserMessage::Sd: {
            const auto sd = static_cast<const UserSdMessage *>(u)->sdInfo();
            // Chained arg() calls fill the lowest markers still open: the three strings take %1 to
            // %3, ttl takes %4 and the two flags take %5 and %6. Reordering the calls would move
            // the values.
            return QStringLiteral("sd %1%2 [%3] ttl %4%5%6")
                .arg(id, from, sd.text)
                .arg(sd.ttl)
                .arg(sd.isMine ? QStringLiteral(" mine") : QString(),
                     sd.isStarted ? QStringLiteral(" started") : QString());
        }
        case BaseUserMessage::File: {
            const auto f = static_cast<const UserFileMessage *>(u)->fileInfo();
            return QStringLiteral("file %1%2 [%3] %4 key %5 v%6")
                .arg(id, from, f.name)
                .arg(f.size)
                .arg(f.key)
                .arg(f.keyVersion);
        }
        }
    }
    const auto *s = static_cast<const BaseSystemMessage *>(m);
    switch (s->systemType()) {
    case BaseSystemMessage::DateDivider:
        return QStringLiteral("divider");
    case BaseSystemMessage::NewMessages:
        return QStringLiteral("new messages");
    case BaseSystemMessage::UserName:
        return QStringLiteral("name %1").arg(
            static_cast<const SystemUserNameMessage *>(s)->userInfo().userName);
    case BaseSystemMessage::GkRequest: {
        const auto r = static_cast<const SystemGkRequestMessage *>(s)->requestInfo();
        return QStringLiteral("gkrequest %1 user %2 %3%4%5%6")
            .arg(id)
            .arg(r.userId)
            .arg(r.userName, r.isMine ? QStringLiteral(" mine") : QString(),
                 r.canSend ? QStringLiteral(" cansend") : QString(),
                 r.isActive ? QStringLiteral(" active") : QString());
    }
    case BaseSystemMessage::GkSent: {
        const auto g = static_cast<const SystemGkSentMessage *>(s)->sentInfo();
        return QStringLiteral("gksent %1 %2->%3").arg(id, g.fromName, g.toName);
    }
    case BaseSystemMessage::Call: {
        // The type's numeric value is the index, so the order here must follow the enumerators.
        static const char *const names[] = {"invite", "accept", "reject", "missing"};
        return QStringLiteral("call %1 %2%3")
            .arg(id, QLatin1String(names[static_cast<const SystemCallMessage *>(s)->getCallMessageType()]),
                 s->info().toBool() ? QStringLiteral(" mine") : QString());
    }
    case BaseSystemMessage::SubscribeRequest: {
        const auto r = static_cast<const SystemSubscribeRequestMessage *>(s)->requestInfo();
        return QStringLiteral("subscribe %1%2%3")
            .arg(id, r.isMine ? QStringLiteral(" mine") : QString(),
                 r.isActive ? QStringLiteral(" active") : QString());
    }
    case BaseSystemMessage::SubscribeAnswer:
        // Every answer type other than Accepted is printed as "canceled".
        return QStringLiteral("answer %1 %2%3")
            .arg(id,
                 static_cast<const SystemSubscribeAnswerMessage *>(s)->getSubscribeAnswerMessageType()
                         == SystemSubscribeAnswerMessage::Accepted
                     ? QStringLiteral("accepted")
                     : QStringLiteral("canceled"),
                 s->info().toBool() ? QStringLiteral(" mine") : QString());
    case BaseSystemMessage::ContactDelete:
        return QStringLiteral("contactdelete %1%2")
            .arg(id, s->info().toBool() ? QStringLiteral(" mine") : QString());
    case BaseSystemMessage::ContactUpdate:
        return QStringLiteral("contactupdate %1").arg(id);
    case BaseSystemMessage::ChatUpdate:
        return QStringLiteral("chatupdate %1").arg(id);
    case BaseSystemMessage::Undecrypted:
        return QStringLiteral("undecrypted %1").arg(id);
    case BaseSystemMessage::Loading:
        return QStringLiteral("loading");
    case BaseSystemMessage::KeyChange:
        // Prints the user's id, not the record's.
        return QStringLiteral("keychange %1").arg(static_cast<const SystemKeyChangeMessage *>(s)->userId());
    }
    // Reached by a system type with no case above; the "?" then shows up as a mismatch in a
    // comparison.
    return QStringLiteral("?");
}

// Works for any range whose elements convert to const BaseMessage *; a null element becomes "null"
// and does not shift the others.
template<class Container> QStringList recordTexts(const Container &records)
{
    QStringList texts;
    for (const BaseMessage *m : records)
        texts << recordText(m);
    return texts;
}
