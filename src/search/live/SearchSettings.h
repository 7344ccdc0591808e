#pragma once

#include <QString>

class QSettings;

// The one place the search index setting is read and written, so that an
// organisation's policy can preset or lock it under the same name.
namespace SearchSettings {

// "search/indexEnabled": keep an encrypted index of messages on this computer.
extern const QString kIndexEnabledKey;

// On unless set off.
bool indexEnabled(const QSettings &settings);
void setIndexEnabled(QSettings &settings, bool enabled);

} // namespace SearchSettings
