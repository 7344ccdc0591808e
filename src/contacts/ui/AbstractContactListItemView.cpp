/*
 * Gives the contact rows one shared way to choose between a picture and initials.
 */
#include "AbstractContactListItemView.h"

#include "ZkIconWidget.h"

AbstractContactListItemView::AbstractContactListItemView(QWidget *parent)
    : QWidget(parent)
{
}

void AbstractContactListItemView::initIcon(ZkIconWidget *icon, const QByteArray &pictureData,
                                           const QString &name)
{
    // Base64 contains no comma, so a data URL splits into header and picture. Empty data gives a
    // single part and so takes the name branch.
    const QList<QByteArray> parts = pictureData.split(',');
    if (parts.size() >= 2)
        icon->fromPixmapData(parts);
    else
        icon->fromUserName(name);
}

#include "moc_AbstractContactListItemView.cpp"
