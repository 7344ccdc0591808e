#pragma once

#include <QString>

namespace QuorvelCommon::Initials {

// The first count characters of text as a reader sees them (grapheme
// clusters): a letter with its accents, an emoji with its modifiers and
// joined parts, a surrogate pair are taken whole, never cut in two. Fewer
// when the text holds fewer; empty for a count of 0 or less. Every place
// that makes initials of a name takes its characters here.
QString leadingCharacters(const QString &text, int count);

} // namespace QuorvelCommon::Initials
