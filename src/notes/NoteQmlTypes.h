#pragma once

namespace logic::note {

// Registers the vault's types in the QML module "quorvel" 1.0: the
// uncreatable "Node" and the creatable kinds. Repeated calls do nothing.
void registerNodeType();
void registerKindTypes();

} // namespace logic::note
