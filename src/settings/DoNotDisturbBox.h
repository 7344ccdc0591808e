#pragma once

#include "WrappingGroupBox.h"

#include <QPointer>

class QButtonGroup;
class QLabel;
class QRadioButton;
class QuietRules;

// The security page's "Не беспокоить" for the whole client: off, for an
// hour, for eight hours or until turned off, with the time it ends. The tray
// menu sets the same rules; each shows what the other chose.
class DoNotDisturbBox : public WrappingGroupBox
{
    Q_OBJECT

public:
    enum Choice { Off = 0, Hour = 1, EightHours = 2, UntilOff = 3 };

    // rules: the account's quiet rules; not owned.
    explicit DoNotDisturbBox(QuietRules *rules, QWidget *parent = nullptr);

    QRadioButton *button(Choice choice) const;
    // "До 15:30" while a timed "Не беспокоить" holds; hidden otherwise.
    QLabel *untilLabel() const { return m_until; }

private:
    void choose(int choice);
    // Shows what the rules hold.
    void follow();

    QPointer<QuietRules> m_rules;
    QButtonGroup *m_group;
    QLabel *m_until;
    // The choice last shown, so that a timed one stays chosen while it holds.
    int m_shown = Off;
};
