#pragma once

#include "KitClickable.h"

#include <QLabel>

// A label reporting clicks and hover; sets the dynamic property "hover"
// between enter and leave. Once something listens to clicked() it is a
// button for the keyboard and the accessibility bus too (see KitClickable).
class QZKLabel : public QLabel, public KitClickable
{
    Q_OBJECT

public:
    explicit QZKLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit QZKLabel(const QString &text, QWidget *parent = nullptr,
                      Qt::WindowFlags flags = Qt::WindowFlags());

    bool isClickable() const override;
    void click() override;
    QString shownText() const override;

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
