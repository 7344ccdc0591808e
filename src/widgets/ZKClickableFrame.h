#pragma once

#include <QFrame>

class ZKClickableFrame : public QFrame
{
    Q_OBJECT

public:
    explicit ZKClickableFrame(QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();
    void dblclicked();
    void enterMouse();
    void leaveMouse();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
