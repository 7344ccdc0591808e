/*
 * Builds the spoken text of contact-list rows from the model's roles alone, keeping no state
 * between calls. The name starts from the display text and gains one part for each state that
 * applies, joined by commas in the order they are added. Found messages take a path of their own,
 * where the time is written out by the same helper that serves other callers.
 */
#include "ContactRowSpeech.h"

#include "CLDeclarations.h"
#include "ContactListWidgetV2.h"
#include "KeyMark.h"

#include <QDateTime>
#include <QLocale>
#include <QModelIndex>
#include <QStringList>

QString ContactRowSpeech::messageTime(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    // Converted before the dates are compared, since the day may differ: 22:30 UTC is 01:30 of the
    // next day at UTC+3.
    const QDateTime local = time.toLocalTime();
    const QDate today = QDate::currentDate();
    const QLocale locale;
    if (local.date() == today)
        return locale.toString(local.time(), QLocale::ShortFormat);
    // The day pattern goes through tr(), so a translation can change the order of day and month.
    if (local.date().year() == today.year())
        return locale.toString(local.date(), tr("d MMMM")) + QLatin1Char(' ')
            + locale.toString(local.time(), QLocale::ShortFormat);
    return locale.toString(local.date(), QLocale::ShortFormat);
}

QString ContactRowSpeech::name(const QModelIndex &index)
{
    using Panel = ContactListWidgetV2;
    const int type = index.data(Panel::TypeRole).toInt();
    const QString name = index.data(Qt::DisplayRole).toString();
    // A found message: author, conversation, time and text, as the row shows them.
    if (type == Panel::MessageItem)
        return QStringList {name, index.data(Panel::ConversationNameRole).toString(),
                            messageTime(index.data(Panel::LastMessageTimeRole).toDateTime()),
                            index.data(Panel::SubtitleRole).toString()}
            .join(QStringLiteral(", "));
    // For example, an authorised contact who is online with three unread messages gives the name,
    // "в сети", "непрочитанных: 3".
    QStringList parts {name};
    if (type == Panel::GroupItem)
        parts << (index.data(Panel::ExpandedRole).toBool() ? tr("развёрнута") : tr("свёрнута"));
    // The favourites row is a contact row too, but presence and authorisation are not said of it.
    if (type == Panel::UserItem && !index.data(Panel::FavoritesRole).toBool())
        parts << (index.data(Panel::StatusRole).toInt() == CLDeclarations::Online ? tr("в сети")
                                                                                  : tr("не в сети"));
    // The name the delegate paints in the muted colour.
    if (type == Panel::UserItem && index.data(Panel::AuthTypeRole).toInt() != CLDeclarations::Authed
        && !index.data(Panel::FavoritesRole).toBool())
        parts << tr("не авторизован");
    // An empty text means the mark has nothing to say and adds no part.
    const QString keyMark = KeyMark::spoken(KeyMark::Mark(index.data(Panel::KeyMarkRole).toInt()));
    if (type == Panel::UserItem && !keyMark.isEmpty())
        parts << keyMark;
    const int unread = index.data(Panel::UnreadRole).toInt();
    if ((type == Panel::UserItem || type == Panel::ChatItem) && unread >= 1)
        parts << tr("непрочитанных: %1").arg(unread);
    // A mention is said only beside an unread count, so a flag still set at zero unread stays
    // silent.
    if ((type == Panel::UserItem || type == Panel::ChatItem) && unread >= 1
        && index.data(Panel::MentionRole).toBool())
        parts << tr("вас упомянули");
    if ((type == Panel::UserItem || type == Panel::ChatItem) && index.data(Panel::MutedRole).toBool())
        parts << tr("без уведомлений");
    return parts.join(QStringLiteral(", "));
}

QString ContactRowSpeech::secondLine(const QModelIndex &index, bool loginsHidden)
{
    using Panel = ContactListWidgetV2;
    const int type = index.data(Panel::TypeRole).toInt();
    const QString subtitle = index.data(Panel::SubtitleRole).toString();
    if (subtitle.isEmpty() || type == Panel::HeaderItem || type == Panel::GroupItem
        || type == Panel::MessageItem)
        return QString();
    // A chat's second line is spoken even when logins are hidden; the setting affects the rows
    // that reach the return below.
    if (type == Panel::ChatItem)
        return QStringLiteral("admin: ") + subtitle;
    return loginsHidden ? QString() : subtitle;
}
