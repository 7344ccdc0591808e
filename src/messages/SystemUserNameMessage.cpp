/*
 * Puts a sender's name in a label. The id and the name travel as one UserInfo inside info(); a
 * value of another type gives id -1 and an empty name.
 */
#include "SystemUserNameMessage.h"

#include <QLabel>

SystemUserNameMessage::SystemUserNameMessage(const QDateTime &time, int userId, const QString &userName)
    : BaseSystemMessage(BaseSystemMessage::UserName, 0, time,
                        QVariant::fromValue(UserInfo {userId, userName}))
{
}

SystemUserNameMessage::UserInfo SystemUserNameMessage::userInfo() const
{
    const QVariant value = info();
    return value.canConvert<UserInfo>() ? value.value<UserInfo>() : UserInfo();
}

QWidget *SystemUserNameMessage::createWidget()
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("systemUserNameMessageWidget"));
    // Without this the label guesses the format, and a name containing tags could be shown as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setText(userInfo().userName);
    return label;
}
