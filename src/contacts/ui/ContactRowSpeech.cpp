#include "ContactRowSpeech.h"

#include "CLDeclarations.h"
#include "ContactListWidgetV2.h"
#include "KeyMark.h"

#include <QModelIndex>
#include <QStringList>

QString ContactRowSpeech::name(const QModelIndex &index)
{
    using Panel = ContactListWidgetV2;
    const int type = index.data(Panel::TypeRole).toInt();
    const QString name = index.data(Qt::DisplayRole).toString();
    QStringList parts {name};
    if (type == Panel::GroupItem)
        parts << (index.data(Panel::ExpandedRole).toBool() ? tr("развёрнута") : tr("свёрнута"));
    if (type == Panel::UserItem && !index.data(Panel::FavoritesRole).toBool())
        parts << (index.data(Panel::StatusRole).toInt() == CLDeclarations::Online ? tr("в сети")
                                                                                  : tr("не в сети"));
    // The name the delegate paints in the muted colour.
    if (type == Panel::UserItem && index.data(Panel::AuthTypeRole).toInt() != CLDeclarations::Authed
        && !index.data(Panel::FavoritesRole).toBool())
        parts << tr("не авторизован");
    const QString keyMark = KeyMark::spoken(KeyMark::Mark(index.data(Panel::KeyMarkRole).toInt()));
    if (type == Panel::UserItem && !keyMark.isEmpty())
        parts << keyMark;
    const int unread = index.data(Panel::UnreadRole).toInt();
    if ((type == Panel::UserItem || type == Panel::ChatItem) && unread >= 1)
        parts << tr("непрочитанных: %1").arg(unread);
    return parts.join(QStringLiteral(", "));
}

QString ContactRowSpeech::secondLine(const QModelIndex &index, bool loginsHidden)
{
    using Panel = ContactListWidgetV2;
    const int type = index.data(Panel::TypeRole).toInt();
    const QString subtitle = index.data(Panel::SubtitleRole).toString();
    if (subtitle.isEmpty() || type == Panel::HeaderItem || type == Panel::GroupItem)
        return QString();
    if (type == Panel::ChatItem)
        return QStringLiteral("admin: ") + subtitle;
    return loginsHidden ? QString() : subtitle;
}
