#pragma once

namespace QuorvelCommon {

// Makes the bundled "Open Sans" the font of every widget and QML text that
// names none, with the colour emoji font behind it for the glyphs it lacks
// (emoji in messages and names), also where a style sheet or a page names
// "Open Sans" itself. Sets the text scale (TextScale) from the desktop's
// font.
void installApplicationFont();

} // namespace QuorvelCommon
