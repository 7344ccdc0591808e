#pragma once

#include <QLabel>

// A label reporting clicks and hover; sets the dynamic property "hover"
// between enter and leave.
class QZKLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QZKLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit QZKLabel(const QString &text, QWidget *parent = nullptr,
                      Qt::WindowFlags flags = Qt::WindowFlags());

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
