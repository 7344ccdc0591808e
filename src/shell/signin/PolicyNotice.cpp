/*
 * Copies the policy's problem text into an error line and filters the page's events to catch its
 * show.
 */
#include "PolicyNotice.h"

#include "Announcer.h"
#include "OrganisationPolicy.h"

#include <QEvent>

PolicyNotice::PolicyNotice(const QuorvelSettings::OrganisationPolicy &policy, QWidget *page)
    : ErrorLine(QStringLiteral("policyNotice"), page)
    , m_policy(policy)
{
    retranslate();
    page->installEventFilter(this);
}

void PolicyNotice::retranslate()
{
    const QString text = m_policy.problemText();
    setText(text);
    setVisible(!text.isEmpty());
}

bool PolicyNotice::eventFilter(QObject *watched, QEvent *event)
{
    // The flag is set only when there was text to say, so a page first shown without a problem can
    // still announce a later one.
    if (watched == parent() && event->type() == QEvent::Show && !m_announced && !text().isEmpty()) {
        m_announced = true;
        Announcer::announce(this, text());
    }
    return ErrorLine::eventFilter(watched, event);
}

#include "moc_PolicyNotice.cpp"
