#pragma once

#include <QObject>

// Gives every QML page shown in a widget the palette's page colour behind
// its items (the widget's clear colour, white unless set), when it shows and
// when the colour scheme changes: a page whose items leave part of it
// unpainted stands on the scheme's colour, not on white.
class QuickWidgetPaper : public QObject
{
    Q_OBJECT

public:
    // Installs it for the whole application; once is enough.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QuickWidgetPaper() = default;
    void paintAll();
};
