/*
 * Offers the three levels of notification content as radio buttons and stores a click at once. The
 * constructor checks none of them: init() must run to show the stored choice and the lock, and
 * store() runs it again to undo a choice that the settings refused.
 */
#include "NotificationContentBox.h"

#include "Announcer.h"
#include "LockedMark.h"
#include "Settings.h"
#include "WrappingRadioButton.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using QuorvelSettings::Settings;

NotificationContentBox::NotificationContentBox(Settings *settings, QWidget *parent)
    : WrappingGroupBox(parent)
    , m_settings(settings)
    , m_group(new QButtonGroup(this))
    , m_locked(new LockedMark(this))
{
    setTitle(tr("Уведомления о сообщениях"));
    setObjectName(QStringLiteral("notificationContentBox"));
    setFlat(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    const struct
    {
        Settings::NotificationContent content;
        QString text;
        const char *name;
    } choices[] = {
        {Settings::NotifyNothing, tr("Не показывать отправителя и текст"), "notifyNothing"},
        {Settings::NotifySender, tr("Показывать отправителя"), "notifySender"},
        {Settings::NotifySenderAndText, tr("Показывать отправителя и текст"), "notifySenderAndText"},
    };
    for (const auto &choice : choices) {
        auto *button = new WrappingRadioButton(choice.text, this);
        button->setObjectName(QLatin1String(choice.name));
        // The enum value serves as the button's id, so idClicked hands store() the content itself
        // and button() finds a choice by it.
        m_group->addButton(button, choice.content);
        column->addWidget(button);
    }
    column->addWidget(m_locked);
    connect(m_group, &QButtonGroup::idClicked, this, &NotificationContentBox::store);
}

void NotificationContentBox::init()
{
    const QSignalBlocker blocker(m_group);
    // A stored value that matches no button gives null here, and the selection then stays as it
    // was.
    if (QAbstractButton *stored = m_group->button(m_settings->getNotificationContent()))
        stored->setChecked(true);
    const bool locked = m_settings->isLocked(Settings::m_notificationContent);
    m_locked->lock({button(Settings::NotifyNothing), button(Settings::NotifySender),
                    button(Settings::NotifySenderAndText)},
                   locked);
}

QRadioButton *NotificationContentBox::button(int content) const
{
    return qobject_cast<QRadioButton *>(m_group->button(content));
}

void NotificationContentBox::store(int content)
{
    // A refused choice is already checked on the screen; init() puts the stored one back, and
    // nothing is announced as saved.
    if (!m_settings->setNotificationContent(static_cast<Settings::NotificationContent>(content))) {
        init();
        return;
    }
    Announcer::announce(this, tr("Настройки сохранены."));
}
