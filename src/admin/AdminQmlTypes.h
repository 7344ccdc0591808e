#pragma once

namespace AdminQmlTypes {

inline constexpr const char *kUri = "quorvel";

// Registers the organisation types in the QML module "quorvel" 1.0; called
// once at start-up, before the first administration page loads.
void registerQmlTypes();

} // namespace AdminQmlTypes
