#include "SearchSettings.h"

#include "Settings.h"

namespace SearchSettings {

// The same name as OrganisationPolicy::kSearchIndexEnabled (a copy of that
// would depend on the order of static initialisation).
const QString kIndexEnabledKey = QStringLiteral("search/indexEnabled");

bool indexEnabled(const QuorvelSettings::Settings &settings)
{
    return settings.policy().inForce(kIndexEnabledKey, settings.value(kIndexEnabledKey), true).toBool();
}

bool indexLocked(const QuorvelSettings::Settings &settings)
{
    return settings.isLocked(kIndexEnabledKey);
}

bool setIndexEnabled(QuorvelSettings::Settings &settings, bool enabled)
{
    if (indexLocked(settings))
        return false;
    settings.setValue(kIndexEnabledKey, enabled);
    settings.sync();
    return true;
}

} // namespace SearchSettings
