#include "SearchSettings.h"

#include <QSettings>

namespace SearchSettings {

const QString kIndexEnabledKey = QStringLiteral("search/indexEnabled");

bool indexEnabled(const QSettings &settings)
{
    return settings.value(kIndexEnabledKey, true).toBool();
}

void setIndexEnabled(QSettings &settings, bool enabled)
{
    settings.setValue(kIndexEnabledKey, enabled);
    settings.sync();
}

} // namespace SearchSettings
