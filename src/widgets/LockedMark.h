#pragma once

#include <QLabel>

// What shows that the organisation locked a setting: a small grey
// "задано вашей организацией" beside the control. lock() disables the
// control and puts the same words into its accessible description, so a
// screen reader says why it cannot be changed.
class LockedMark : public QLabel
{
    Q_OBJECT

public:
    explicit LockedMark(QWidget *parent = nullptr);

    // "задано вашей организацией" in the interface language.
    static QString caption();
    // Marks the controls as locked (disabled, described) and shows the mark;
    // with locked false, leaves them as they are and hides the mark.
    void lock(std::initializer_list<QWidget *> controls, bool locked);
};
