#pragma once

#include <QString>

// What the build fixed (CMake options), read by the settings store.
namespace QuorvelSettings::BuildChoices {

// The organisation's policy file (QUORVEL_POLICY_FILE).
QString policyFile();
// The client updates itself (QUORVEL_SELF_UPDATE); off in a build for a
// package manager, which owns the installed files.
bool selfUpdate();

} // namespace QuorvelSettings::BuildChoices
