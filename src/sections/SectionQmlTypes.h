#pragma once

namespace Quorvel {

// Registers AppSectionInfo and AppSectionController as uncreatable types of
// "Quorvel.App" 1.0; called once at start-up, right after
// Quorvel::AppModule::registerQmlTypes().
void registerSectionQmlTypes();

} // namespace Quorvel
