#pragma once

#include <QString>

struct SearchIndexFunctions;

// SQLite and the Snowball stemmers are not linked with the program: they
// live in the search index module (module/), loaded on the first call that
// needs them (the index opening, a word's first stem: after sign-in, on the
// index's thread) and kept for the rest of the process. It is loaded only
// from the program's own folder, under the rule of ProgramModules. Without
// the module, or when it is refused or cannot be loaded, the index does not
// open and words are their own stems (said once in the log, and by failure()).
namespace SearchIndexModule {

// Loads the module on the first call (any thread); null when it is missing,
// refused or not of this build.
const SearchIndexFunctions *functions();
// Why functions() is null; "" when the module is loaded or has not been asked for yet.
QString failure();
// The module's file name in the program's folder.
QString fileName();

} // namespace SearchIndexModule
