#pragma once

#include <QMetaObject>
#include <QtGlobal>

#include <functional>

class QFont;
class QObject;
class QString;
class QWidget;

// One scale for every text size the client sets itself: the desktop's font
// size against the size our pixel sizes were drawn for. Style sheets, QML
// pages and painted fonts take their sizes through it, so that a user who
// chose larger text on the desktop gets it here too. At the size Qt itself
// gives an X desktop without a font setting the scale is 1 and every size is
// exactly the drawn one. Set before the first window is built, and again
// when the desktop's font changes: every style sheet made by styleSheet() and
// every font set by setPixelSize()/setPointSize() is then brought to the new
// scale, and TextScaleNotifier tells the rest. GUI thread only.
namespace QuorvelCommon::TextScale {

// The font size (in points) the pixel sizes of the style sheets, pages and
// painted rows were drawn beside.
inline constexpr qreal kDrawnForPoints = 9.0;

qreal factor();
// Sets the scale (clamped to 0.5..4); a new one is applied to every widget
// at once.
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
// The style sheet with its colour roles ("@accent", Palette) in the current
// scheme and each "font-size: Npx" at the current scale, and the
// pixel widths of the rules that set a font size (a box as wide as its drawn
// text) too; their pixel heights grow to a line of the scaled text where they
// are lower. A widget showing it gets it at the new scale when the scale
// changes, and in the new colours when the scheme changes.
QString styleSheet(const QString &sheet);
// Makes every widget's sheet that styleSheet() made again, at the scale and
// in the colours of now, and repaints the windows.
void restyle();

// Sets the widget's font size from a drawn pixel or point size, now and
// whenever the scale changes.
void setPixelSize(QWidget *widget, qreal drawn);
void setPointSize(QWidget *widget, qreal drawn);

// Calls apply now and after every change of the scale, while context lives:
// for sizes taken from the scale that are neither fonts nor style sheets.
QMetaObject::Connection follow(QObject *context, std::function<void()> apply);

} // namespace QuorvelCommon::TextScale
