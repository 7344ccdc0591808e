#pragma once

#include <QByteArray>

namespace QuorvelApp {

// How the QML pages are drawn. Qt Quick uses its software renderer unless
// QT_QUICK_BACKEND (or the older QMLSCENE_DEVICE) names another renderer;
// "opengl" asks for Qt's own default, OpenGL. A software-drawn program needs
// no OpenGL at all, so its widget windows are then plain raster windows: a
// window able to take OpenGL content loads the OpenGL driver when it is
// created (under Xvfb, Mesa's software rasteriser: about 50 MiB and 150 ms
// before the first window shows).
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
};

} // namespace QuorvelApp
