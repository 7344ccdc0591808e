#pragma once

#include "KitClickable.h"

#include <QColor>
#include <QWidget>

// A button of a tinted icon and a text; the icon takes `activate_color`
// while hovered and `normal_color` otherwise. Once something listens to
// clicked() it is a button for the keyboard and the accessibility bus too.
class ZKTextIconButton : public QWidget, public KitClickable
{
    Q_OBJECT
    Q_PROPERTY(QColor normal_color READ normalColor WRITE setNormalColor)
    Q_PROPERTY(QColor activate_color READ activateColor WRITE setActivateColor)

public:
    explicit ZKTextIconButton(const QString &text, const QString &iconPath, QWidget *parent = nullptr);

    QColor normalColor() const;
    void setNormalColor(const QColor &color);
    QColor activateColor() const;
    void setActivateColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    bool isClickable() const override;
    void click() override;
    QString shownText() const override;

Q_SIGNALS:
    void clicked();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    static constexpr int kLeastHeight = 28;

    QString m_text;
    QString m_iconPath;
    QColor m_normalColor;
    QColor m_activateColor;
};
