#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QTimer;

// The turning wait picture of the loading page, as the QML pages draw it
// (qml/SignIn/LoadingAnimation.qml): the picture 120 pixels high, its ten
// dots moving on by one place (36 degrees) ten times a second while it runs
// and can be seen; a hidden or minimised window stops it.
class LoadingPicture : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning WRITE setRunning)
    Q_PROPERTY(bool turning READ isTurning)
    Q_PROPERTY(int angle READ angle WRITE setAngle)

public:
    static constexpr int kSize = 120;

    explicit LoadingPicture(QWidget *parent = nullptr);

    bool isRunning() const { return m_running; }
    void setRunning(bool running);
    // Whether it turns now.
    bool isTurning() const;
    // The picture's turn in degrees, a multiple of 36.
    int angle() const { return m_angle; }
    void setAngle(int angle);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateStepper();

    QImage m_picture;
    QTimer *m_stepper = nullptr;
    bool m_running = true;
    int m_angle = 0;
    QPointer<QWidget> m_watchedWindow;
};
