#pragma once

#include "QWidgetClick.h"

// The framed background of the sign-in pages: two decorative corner pictures
// and nothing else. It has no meta-object of its own, so style sheets address
// it as QWidgetClick.
class QPaintedWidgetClick : public QWidgetClick
{
public:
    explicit QPaintedWidgetClick(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
