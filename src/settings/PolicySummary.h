#pragma once

#include "WrappingGroupBox.h"

namespace QuorvelSettings {
class OrganisationPolicy;
}

// The organisation's policy in force, for the user and an administrator at
// the desk: which settings it presets or locks, with their values, and from
// which file and line each comes; what it refused, and that a safe value
// stands in for it.
class PolicySummary : public WrappingGroupBox
{
    Q_OBJECT

public:
    PolicySummary(const QuorvelSettings::OrganisationPolicy &policy, QWidget *parent = nullptr);

    // The lines shown, one per key set and one per refusal.
    static QStringList linesOf(const QuorvelSettings::OrganisationPolicy &policy);
};
