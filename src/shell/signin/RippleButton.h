#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QPair>
#include <QPixmap>
#include <QPointF>

class QVariantAnimation;

// A rounded button drawn as the QML kit's buttons are (qml/Component/Button):
// a filled, bordered rounded rectangle, an overlay of the text colour while
// the pointer is over it, and a press that spreads a circle of the text
// colour from the press point and fades it on release.
class RippleButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit RippleButton(const QString &text, QWidget *parent = nullptr);

    // The palette roles (Palette) it is painted in: its face, its text and
    // wave, its edge; taken when it is painted, so that it follows the scheme.
    void setColours(const QString &main, const QString &text, const QString &border);
    void setRadius(qreal radius);
    void setTextPixelSize(int pixels);

    QSize sizeHint() const override;
    // The spreading or fading circle's radius and opacity (0 when none).
    qreal waveRadius() const { return m_waveRadius; }
    qreal waveOpacity() const { return m_waveOpacity; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fadeWave();
    void paintRoundedBox(QPainter &painter, const QRect &box, int radius, int borderWidth,
                         const QColor &border, const QColor &fill);

    QString m_main = QStringLiteral("paper");
    QString m_text = QStringLiteral("text");
    QString m_border = QStringLiteral("text");
    qreal m_radius = 0;
    bool m_hovered = false;
    QPointF m_waveCentre;
    qreal m_waveRadius = 0;
    qreal m_waveOpacity = 0;
    QVariantAnimation *m_spread = nullptr;
    QVariantAnimation *m_fade = nullptr;
    // The corners of each pair of border and fill colours.
    QHash<QPair<QRgb, QRgb>, QPixmap> m_corners;
};
