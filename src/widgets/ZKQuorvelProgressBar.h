#pragma once

#include <QColor>
#include <QWidget>

class QPainterPath;
class QTimer;

// A painted figure (a ring running into a short tail that curves back to its
// start) that either fills to a percentage or, as an activity indicator,
// fills again and again in two alternating colours.
class ZKQuorvelProgressBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor colorProgress READ colorProgress WRITE setColorProgress NOTIFY colorProgressChanged)
    Q_PROPERTY(QColor colorContour READ colorContour WRITE setColorContour NOTIFY colorContourChanged)

public:
    static constexpr int kBlinkInterval = 50;
    static constexpr int kPenWidth = 2;

    // `isProgress` true: a progress display; false: an animated indicator.
    explicit ZKQuorvelProgressBar(QWidget *parent = nullptr, bool isProgress = true);

    // Values outside 0..100 are ignored.
    void setProgress(int progress);
    int progress() const;
    void setAlignment(Qt::Alignment alignment);

    QColor colorProgress() const;
    void setColorProgress(const QColor &color);
    QColor colorContour() const;
    void setColorContour(const QColor &color);

    static QPainterPath firstPartPath(const QPointF &center, double radius, double fraction);
    static QPainterPath secondPartPath(const QPointF &center, double radius, double tail, double fraction);
    static QPainterPath thirdPartPath(const QPointF &center, double radius, double tail, double fraction);

Q_SIGNALS:
    void colorProgressChanged();
    void colorContourChanged();

public Q_SLOTS:
    void onBlinkTimerTimeout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    const bool m_isProgress;
    int m_progress = 0;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    QColor m_colorProgress;
    QColor m_colorContour;
    QTimer *m_blinkTimer = nullptr;
    bool m_resumeOnShow = false; // the indicator's steps paused while hidden
};
