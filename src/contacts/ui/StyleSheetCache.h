#pragma once

#include <QString>

// Style sheets of the contact lists, read from the resources once per process.
namespace StyleSheetCache {

// The style resource ":/" + style folder + "/qss/" + relative, as Latin-1 text
// up to its first zero byte; empty when it cannot be read.
QString get(const QString &relative);

} // namespace StyleSheetCache
