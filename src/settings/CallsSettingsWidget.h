#pragma once

#include <QWidget>

// Stand-in for the calls settings page until the calls area provides it.
class CallsSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CallsSettingsWidget(QWidget *parent = nullptr);

    void init();

Q_SIGNALS:
    void newWatchedWidget(QWidget *widget);
};
