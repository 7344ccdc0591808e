#pragma once

namespace Quorvel::AppModule {

inline constexpr const char *kAppUri = "Quorvel.App";
inline constexpr const char *kCommonUri = "Quorvel.Common";
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;

// Registers the application core's QML modules; called once by main before the
// first QML engine exists. Holds for every engine of the process.
void registerQmlTypes();

} // namespace Quorvel::AppModule
