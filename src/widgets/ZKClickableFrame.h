#pragma once

#include "KitClickable.h"

#include <QFrame>

// A frame reporting clicks and hover; once something listens to clicked() it
// is a button for the keyboard and the accessibility bus too (see KitClickable).
class ZKClickableFrame : public QFrame, public KitClickable
{
    Q_OBJECT

public:
    explicit ZKClickableFrame(QWidget *parent = nullptr);

    bool isClickable() const override;
    void click() override;

Q_SIGNALS:
    void clicked();
    void dblclicked();
    void enterMouse();
    void leaveMouse();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
