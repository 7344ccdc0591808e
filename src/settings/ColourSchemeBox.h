#pragma once

#include "WrappingGroupBox.h"

class QButtonGroup;
class QRadioButton;

namespace QuorvelSettings {
class Settings;
}

// "Оформление": the colours as the desktop has them, light or dark. A choice
// takes effect at once and is kept for the next start.
class ColourSchemeBox : public WrappingGroupBox
{
    Q_OBJECT

public:
    explicit ColourSchemeBox(QuorvelSettings::Settings *settings, QWidget *parent = nullptr);

    // 0: as in the system, 1: light, 2: dark.
    QRadioButton *button(int choice) const;

private:
    void choose(int choice);

    QuorvelSettings::Settings *m_settings;
    QButtonGroup *m_group;
};
