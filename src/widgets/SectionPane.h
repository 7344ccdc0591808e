#pragma once

#include <QWidget>

// A pane that tells assistive tools where the user is: a panel named by its
// accessible name (the section or page it holds), which screen readers say
// as focus comes into it from outside. A plain widget is a filler they pass
// over in silence.
class SectionPane : public QWidget
{
    Q_OBJECT

public:
    explicit SectionPane(QWidget *parent = nullptr);
};
