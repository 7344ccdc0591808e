/*
 * Keeps banners registered by name and shows them through a stacked widget, whose current-changed
 * signal drives everything the strip tells the outside. Registering a banner does not show it,
 * except when it replaces the one on show; showAlert puts it into the stack, and hideAlert takes
 * it out but leaves it registered. The strip asks to be shown or hidden through toggleMe.
 */
#include "AlertsWidget.h"

#include "AlertWidget.h"
#include "Announcer.h"
#include "Functions.h"
#include "KitStyle.h"
#include "SharedDefaults.h"

#include <QGridLayout>
#include <QStackedWidget>

AlertsWidget::AlertsWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_stack(new QStackedWidget)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    hide();
    setStyleSheet(KitStyle::readStyleSheet(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Alerts/AlertsWidget.qss"))));
    connect(m_stack, &QStackedWidget::currentChanged, this, &AlertsWidget::currentIndexChanged);
}

void AlertsWidget::addAlert(const QString &name, AlertWidget *widget, const QString &text)
{
    // The new widget joins the stack before the old one leaves, so the stack is never empty in
    // between and the strip does not ask to be hidden.
    const QPointer<AlertWidget> old = m_alerts.value(name);
    if (old && old == m_stack->currentWidget()) {
        widget->prepareToShow(text);
        m_stack->addWidget(widget);
        m_stack->removeWidget(old);
        m_stack->setCurrentWidget(widget);
    }
    m_alerts.insert(name, widget);
}

void AlertsWidget::showAlert(const QString &name, const QString &text)
{
    AlertWidget *alert = m_alerts.value(name);
    if (!alert)
        return;
    // Both are read before the stack and the texts change; showing the same banner again with
    // unchanged words then stays silent for a screen reader.
    const bool wasShown = m_stack->currentWidget() == alert;
    const QString before = alert->spokenText();
    alert->prepareToShow(text);
    // A banner already in the stack moves to its end.
    m_stack->removeWidget(alert);
    m_stack->addWidget(alert);
    m_stack->setCurrentWidget(alert);
    const QString spoken = alert->spokenText();
    if (!wasShown || spoken != before)
        Announcer::announce(this, spoken);
}

bool AlertsWidget::isShowing(const QString &name) const
{
    const QPointer<AlertWidget> alert = m_alerts.value(name);
    return alert && m_stack->currentWidget() == alert;
}

void AlertsWidget::hideAlert(const QString &name)
{
    // The shown banner is the last in the stack, so taking it out brings back the one before it,
    // if any.
    AlertWidget *alert = m_alerts.value(name);
    if (alert)
        m_stack->removeWidget(alert);
}

void AlertsWidget::removeAlert(const QString &name)
{
    const QPointer<AlertWidget> alert = m_alerts.take(name);
    if (!alert)
        return;
    m_stack->removeWidget(alert);
    delete alert.data();
}

AlertWidget *AlertsWidget::currentAlert() const
{
    return qobject_cast<AlertWidget *>(m_stack->currentWidget());
}

void AlertsWidget::currentIndexChanged(int index)
{
    // The strip is as high as the banner on show: the layouts' measures of
    // the one before (its height at each width is cached) go with it.
    m_stack->layout()->invalidate();
    m_stack->updateGeometry();
    layout()->invalidate();
    updateGeometry();
    // Index -1 means the stack is empty.
    if (index == -1)
        Q_EMIT toggleMe(false);
    else if (!isVisible())
        Q_EMIT toggleMe(true);
    Q_EMIT bannerChanged();
}

#include "moc_AlertsWidget.cpp"
