#pragma once

#include "ErrorLine.h"

namespace QuorvelSettings {
class OrganisationPolicy;
}

// The line of a sign-in page that says the organisation's policy file could
// not be applied and safe settings are in force; hidden while the policy is
// fine. The text follows the interface language; a screen reader hears it
// the first time the page shows.
class PolicyNotice : public ErrorLine
{
    Q_OBJECT

public:
    // policy: not owned; it lives as long as the settings store.
    PolicyNotice(const QuorvelSettings::OrganisationPolicy &policy, QWidget *page);

    void retranslate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QuorvelSettings::OrganisationPolicy &m_policy;
    bool m_announced = false;
};
