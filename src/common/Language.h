#pragma once

#include <QString>

namespace QuorvelCommon::Language {

enum Language { English = 0, Russian = 1, German = 2, French = 3 };

// "English", "Russian", "German" or "French"; empty for any other value.
QString toString(Language language);
// Case-insensitive; anything unknown (including "System") is English.
Language fromString(const QString &name);

} // namespace QuorvelCommon::Language
