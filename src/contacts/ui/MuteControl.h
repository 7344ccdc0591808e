#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QuietRules;
class ZKBaseChat;

// A conversation's mute on its information page: "Отключить уведомления"
// opens the choice of how long (an hour, eight hours, until turned on); a
// muted conversation shows until when and offers "Включить уведомления".
// It follows the rules, whoever changes them (the list's menu, the clock).
class MuteControl : public QWidget
{
    Q_OBJECT

public:
    MuteControl(QuietRules *rules, ZKBaseChat *record, QWidget *parent = nullptr);

    QPushButton *button() const { return m_button; }
    QLabel *state() const { return m_state; }
    // The choice of how long; shown by the button while not muted.
    QMenu *spans() const { return m_spans; }

private:
    void follow();

    QPointer<QuietRules> m_rules;
    QPointer<ZKBaseChat> m_record;
    QPushButton *m_button;
    QLabel *m_state;
    QMenu *m_spans;
};
