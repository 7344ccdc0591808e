#pragma once

namespace QuorvelCommon {

// Makes the bundled "Open Sans" the font of every widget and QML text that
// names none, with the colour emoji font behind it for the glyphs it lacks
// (emoji in messages and names), also where a style sheet or a page names
// "Open Sans" itself. Sets the text scale (TextScale) from the desktop's
// font, and follows it (followDesktopFont()).
void installApplicationFont();

// From now on a new application font, as a platform theme that follows the
// desktop sets it when the user chooses another font size, changes the text
// scale as much as its size changed; the application font keeps the family
// it has now.
void followDesktopFont();

} // namespace QuorvelCommon
