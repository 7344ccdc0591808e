#pragma once

#include <QWidget>

// Base of pages that look after the dialogs opened among their children.
class ZKWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ZKWidget(QWidget *parent = nullptr);

    virtual void checkDialogs();
};
