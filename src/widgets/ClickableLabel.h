#pragma once

#include "KitClickable.h"

#include <QLabel>

// A label that acts as a button for the left mouse button only: pressed()
// while held, then clicked() and released(). With the keyboard (once
// clickable, see KitClickable) Space, Enter or Return do the same: pressed()
// on the key's press, clicked() and released() on its release.
class ClickableLabel : public QLabel, public KitClickable
{
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget *parent = nullptr);
    explicit ClickableLabel(const QString &text, QWidget *parent = nullptr);

    bool isClickable() const override;
    void click() override;
    QString shownText() const override;

Q_SIGNALS:
    void clicked();
    void pressed();
    void released();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_keyHeld = false;
};
