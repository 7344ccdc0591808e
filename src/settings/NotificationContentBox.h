#pragma once

#include "WrappingGroupBox.h"

class LockedMark;
class QButtonGroup;
class QRadioButton;

namespace QuorvelSettings {
class Settings;
}

// The security page's choice of what a notification of an incoming message
// shows: nothing of it, its sender, or its sender and text. A choice is
// stored at once, for the signed-in user; where the organisation locked it,
// the choices are closed and say so.
class NotificationContentBox : public WrappingGroupBox
{
    Q_OBJECT

public:
    // settings: the store read and written; not owned.
    NotificationContentBox(QuorvelSettings::Settings *settings, QWidget *parent = nullptr);

    // Shows the choice in force, and the organisation's lock.
    void init();
    QRadioButton *button(int content) const;

private:
    void store(int content);

    QuorvelSettings::Settings *m_settings;
    QButtonGroup *m_group;
    LockedMark *m_locked;
};
