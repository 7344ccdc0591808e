#pragma once

#include <QString>

// What the build fixed (CMake options), read by the settings store.
namespace QuorvelSettings::BuildChoices {

// The program's version, "major.minor.patch": the CMake project's version,
// which debian/changelog is checked to agree with. Shown and sent to the server.
QString version();
// The organisation's policy file (QUORVEL_POLICY_FILE).
QString policyFile();
// The client updates itself (QUORVEL_SELF_UPDATE); off in a build for a
// package manager, which owns the installed files.
bool selfUpdate();

} // namespace QuorvelSettings::BuildChoices
