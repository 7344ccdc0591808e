/*
 * Keeps four radio buttons and an end-time label in step with QuietRules, both ways. A click goes
 * through choose(), which starts or ends the quiet time and announces it; a change of the rules
 * comes back through follow(), which checks the fitting button. m_shown carries the choice between
 * the two, since follow() learns from the rules only whether they hold and when they end, not
 * which span was picked. Without rules the box starts at off and choose() returns at once.
 */
#include "DoNotDisturbBox.h"

#include "Announcer.h"
#include "QuietRules.h"
#include "WrappingRadioButton.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString shortTime(const QDateTime &time)
{
    return QLocale().toString(time.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace

DoNotDisturbBox::DoNotDisturbBox(QuietRules *rules, QWidget *parent)
    : WrappingGroupBox(parent)
    , m_rules(rules)
    , m_group(new QButtonGroup(this))
{
    setTitle(tr("Не беспокоить"));
    setObjectName(QStringLiteral("doNotDisturbBox"));
    setFlat(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    const struct
    {
        Choice choice;
        QString text;
        const char *name;
    } choices[] = {
        {Off, tr("Выключено"), "doNotDisturbOff"},
        {Hour, tr("На 1 час"), "doNotDisturbHour"},
        {EightHours, tr("На 8 часов"), "doNotDisturbEightHours"},
        {UntilOff, tr("Пока не выключу"), "doNotDisturbUntilOff"},
    };
    for (const auto &choice : choices) {
        auto *button = new WrappingRadioButton(choice.text, this);
        button->setObjectName(QLatin1String(choice.name));
        m_group->addButton(button, choice.choice);
        column->addWidget(button);
    }
    m_until = new QLabel(this);
    m_until->setObjectName(QStringLiteral("doNotDisturbUntil"));
    m_until->setWordWrap(true);
    column->addWidget(m_until);
    connect(m_group, &QButtonGroup::idClicked, this, &DoNotDisturbBox::choose);
    if (rules)
        connect(rules, &QuietRules::changed, this, &DoNotDisturbBox::follow);
    follow();
}

QRadioButton *DoNotDisturbBox::button(Choice choice) const
{
    return qobject_cast<QRadioButton *>(m_group->button(choice));
}

void DoNotDisturbBox::choose(int choice)
{
    if (!m_rules)
        return;
    // Set before the rules are called, so that a change signal sent during the call finds the
    // picked span in follow().
    m_shown = choice;
    if (choice == Off) {
        m_rules->endDoNotDisturb();
        Announcer::announce(this, tr("Не беспокоить выключено"));
        return;
    }
    m_rules->startDoNotDisturb(choice == Hour             ? QuietRules::Span::Hour
                                   : choice == EightHours ? QuietRules::Span::EightHours
                                                          : QuietRules::Span::UntilOff);
    const QDateTime until = m_rules->doNotDisturbUntil();
    Announcer::announce(this,
                        until.isValid() ? tr("Не беспокоить до %1").arg(shortTime(until))
                                        : tr("Не беспокоить, пока не выключите"));
}

void DoNotDisturbBox::follow()
{
    const bool on = m_rules && m_rules->doNotDisturb();
    const QDateTime until = on ? m_rules->doNotDisturbUntil() : QDateTime();
    // A timed choice already shown is kept: eight hours with 40 minutes left still shows eight
    // hours. Only when off or open-ended was shown is the span worked out from the time left,
    // against 3660 seconds: 3600 left gives the hour, 7200 left gives eight hours. The extra
    // minute leaves some slack above a full hour.
    if (!on)
        m_shown = Off;
    else if (!until.isValid())
        m_shown = UntilOff;
    else if (m_shown == Off || m_shown == UntilOff)
        // Set elsewhere (the tray): the timed choice its end fits.
        m_shown = QDateTime::currentDateTimeUtc().secsTo(until) > 3600 + 60 ? EightHours : Hour;
    // Checking a button makes the group emit its toggled signals; they are held back because this
    // shows a state and is not a choice.
    const QSignalBlocker blocker(m_group);
    if (QAbstractButton *shown = m_group->button(m_shown))
        shown->setChecked(true);
    m_until->setVisible(until.isValid());
    m_until->setText(until.isValid() ? tr("До %1").arg(shortTime(until)) : QString());
}
