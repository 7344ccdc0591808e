#pragma once

#include <QByteArray>

namespace QuorvelApp {

// How the QML pages are drawn. Qt Quick uses its software renderer unless
// QT_QUICK_BACKEND (or the older QMLSCENE_DEVICE) names another renderer;
// "opengl" asks for Qt's own default, OpenGL. A software-drawn program needs
// no OpenGL at all, so its widget windows are then plain raster windows: a
// window able to take OpenGL content loads the OpenGL driver when it is
// created (under Xvfb, Mesa's software rasteriser: about 50 MiB and 150 ms
// before the first window shows). Drawn in software, the windows are opaque
// too: a window with an alpha channel (where a page is not translucent
// itself) costs the X server and the first show more than a plain one.
class QuickRendering
{
public:
    // Applies the choice; call it before the QApplication is made.
    static void choose();

private:
    // requested: the renderer the environment names, empty when it names none.
    static bool isSoftware(const QByteArray &requested);
    // The renderer named by QT_QUICK_BACKEND or QMLSCENE_DEVICE; empty when neither is set.
    static QByteArray requestedByEnvironment();
    // Surfaces made from now on, OpenGL ones above all, have an alpha channel.
    static void useSurfacesWithAlpha();
};

} // namespace QuorvelApp
