#pragma once

#include <QString>

namespace QuorvelSettings {
class Settings;
} // namespace QuorvelSettings

// The one place the search index setting is read and written, under the
// name an organisation's policy presets or locks it by.
namespace SearchSettings {

// "search/indexEnabled": keep an encrypted index of messages on this computer.
extern const QString kIndexEnabledKey;

// The value in force: the organisation's locked value, else the user's,
// else the organisation's preset, else on.
bool indexEnabled(const QuorvelSettings::Settings &settings);
// The organisation locked it: the user cannot change it.
bool indexLocked(const QuorvelSettings::Settings &settings);
// Stores the user's choice; nothing (false) while the setting is locked.
bool setIndexEnabled(QuorvelSettings::Settings &settings, bool enabled);

} // namespace SearchSettings
