#pragma once

#include "KitClickable.h"

#include <QWidget>

class QKeyEvent;

// A plain widget that reports activation, clicks, visibility, hover and key
// presses as signals. Sets the dynamic property "hover" between enter and leave.
// Once something listens to clicked() or leftButtonClicked() it is a button for
// the keyboard and the accessibility bus too (see KitClickable).
class QWidgetClick : public QWidget, public KitClickable
{
    Q_OBJECT

public:
    explicit QWidgetClick(QWidget *parent = nullptr);

    bool isClickable() const override;
    void click() override;

Q_SIGNALS:
    void sgActivated();
    void sgDeactivated();
    void clicked();
    void leftButtonClicked();
    void dblclicked();
    void timer();
    void sgShow();
    void sgHide();
    void sgEnter();
    void sgLeave();
    void sgKeyPress(QKeyEvent *event);

protected:
    void connectNotify(const QMetaMethod &signal) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
