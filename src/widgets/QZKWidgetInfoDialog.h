#pragma once

#include "BaseDialog.h"

#include <memory>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A short confirmation that can close itself after a countdown shown in
// its subtitle.
class QZKWidgetInfoDialog : public BaseDialog
{
    Q_OBJECT

public:
    static constexpr int kTickInterval = 1000;

    explicit QZKWidgetInfoDialog(QWidget *parent = nullptr);
    ~QZKWidgetInfoDialog() override;

    void setTitle(const QString &title);
    // Counts down from `seconds`, one step per tick, and closes at zero.
    void setTimerClose(int seconds);
    // Test seam: the length of one countdown step (default one second).
    void setTickInterval(int msec);

    void initUi() override;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Form;

    void showCountdown();

    std::unique_ptr<Form> m_form;
    int m_countdown = 0;
    int m_timerId = 0;
    int m_tickInterval = kTickInterval;
};
