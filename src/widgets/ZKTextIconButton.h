#pragma once

#include <QColor>
#include <QWidget>

// A button of a tinted icon and a text; the icon takes `activate_color`
// while hovered and `normal_color` otherwise.
class ZKTextIconButton : public QWidget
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

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_text;
    QString m_iconPath;
    QColor m_normalColor;
    QColor m_activateColor;
};
