#pragma once

#include <QLabel>

#include <functional>

class QTimer;

// A label that shows its tooltip only after the mouse has rested on it for
// the delay; the text may come from a getter asked each time.
class ToolTipLabel : public QLabel
{
    Q_OBJECT

public:
    using TextGetter = std::function<QString()>;

    static constexpr int kDefaultDuration = 2147483647;
    static constexpr int kDefaultDelay = 5000;

    explicit ToolTipLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit ToolTipLabel(const QString &text, QWidget *parent = nullptr,
                          Qt::WindowFlags flags = Qt::WindowFlags());
    explicit ToolTipLabel(TextGetter getter, QWidget *parent = nullptr,
                          Qt::WindowFlags flags = Qt::WindowFlags());

    void setToolTipTextGetter(TextGetter getter);

    // The label's own tooltip text; the widget's standard tooltip stays unset.
    void setToolTip(const QString &text);
    QString toolTip() const;

    void setToolTipDuration(int msec);
    int toolTipDuration() const;

    // Takes effect from the next time the mouse enters.
    void setDelay(int msec);
    int delay() const;

public Q_SLOTS:
    void showToolTip();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void init();

    TextGetter m_getter;
    QTimer *m_hoverTimer = nullptr;
    QString m_toolTip;
    int m_duration = kDefaultDuration;
    int m_delay = kDefaultDelay;
};
