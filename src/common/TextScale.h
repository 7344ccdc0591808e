#pragma once

#include <QtGlobal>

class QFont;
class QString;

// One scale for every text size the client sets itself: the desktop's font
// size against the size our pixel sizes were drawn for. Style sheets, QML
// pages and painted fonts take their sizes through it, so that a user who
// chose larger text on the desktop gets it here too. At the size Qt itself
// gives an X desktop without a font setting the scale is 1 and every size is
// exactly the drawn one. Set once before the first window is built; GUI
// thread only.
namespace QuorvelCommon::TextScale {

// The font size (in points) the pixel sizes of the style sheets, pages and
// painted rows were drawn beside.
inline constexpr qreal kDrawnForPoints = 9.0;

qreal factor();
// Sets the scale (tests; clamped to 0.5..4).
void setFactor(qreal factor);
// The scale of the font the desktop names through the platform theme; 1 when
// the platform names none (offscreen, minimal).
qreal desktopFactor();

// A drawn pixel size at the current scale (at least 1).
int pixels(qreal drawn);
// A drawn point size at the current scale.
qreal points(qreal drawn);
// The font with its pixel or point size taken from the drawn size at the
// current scale.
QFont withPixelSize(QFont font, qreal drawn);
QFont withPointSize(QFont font, qreal drawn);
// The style sheet with each "font-size: Npx" at the current scale, and the
// pixel widths of the rules that set a font size (a box as wide as its drawn
// text) too.
QString styleSheet(const QString &sheet);

} // namespace QuorvelCommon::TextScale
