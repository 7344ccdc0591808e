/*
 * Settles the Qt Quick renderer from the environment, together with the process-wide Qt defaults
 * that suit it. choose() ends in one of two states: raster widgets for software drawing, or a
 * default surface format with alpha for another renderer.
 */
#include "QuickRendering.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSurfaceFormat>

namespace QuorvelApp {

bool QuickRendering::isSoftware(const QByteArray &requested)
{
    return requested.isEmpty() || requested == "software" || requested == "softwarecontext";
}

QByteArray QuickRendering::requestedByEnvironment()
{
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    return backend.isEmpty() ? qgetenv("QMLSCENE_DEVICE") : backend;
}

void QuickRendering::choose()
{
    const QByteArray requested = requestedByEnvironment();
    if (requested == "opengl") {
        // Qt knows no renderer of that name: without one it takes OpenGL.
        qunsetenv("QT_QUICK_BACKEND");
        useSurfacesWithAlpha();
        return;
    }
    if (!isSoftware(requested)) {
        useSurfacesWithAlpha();
        return;
    }
    // A renderer named in the environment is read by Qt itself, so the backend is set here only
    // when none is named.
    if (requested.isEmpty())
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
}

void QuickRendering::useSurfacesWithAlpha()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

} // namespace QuorvelApp
