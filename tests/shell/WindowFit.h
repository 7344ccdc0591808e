#pragma once

#include <QFont>
#include <QStringList>

class QWidget;

// Checks of how a window lays out its widgets, shared by the window tests.
namespace WindowFit {

// Widgets that a layout gave less room than they need: less than their
// minimum size, or, for wrapping texts, less height than their width needs.
QStringList squeezedWidgets(QWidget *window);
// Scrolling panes that scroll only up and down whose content is wider than
// their view: its right edge runs under the scroll bar, out of sight.
QStringList widerThanTheirView(QWidget *window);
// Saves what the window shows when QUORVEL_SCREENSHOT_DIR names a folder.
void saveScreenshot(QWidget *widget, const QString &name);

// The application's font as the desktop sets it, and one ratio times
// larger; the desktop's one and the scale 1 come back at the end.
struct DesktopFonts
{
    explicit DesktopFonts(qreal ratio);
    ~DesktopFonts();
    Q_DISABLE_COPY(DesktopFonts)

    // The larger font and its scale as the desktop sets them at start, before
    // any page: the shared QML engine, which keeps the fonts it was made with,
    // is made again.
    void setAtStart() const;

    const qreal ratio;
    const QFont desktop;
    QFont larger;
};

} // namespace WindowFit
