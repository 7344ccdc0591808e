#include "QuickSceneTextures.h"

#include <QMutexLocker>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QtQuick/private/qquickwindow_p.h>
#include <QtQuick/private/qsgcontext_p.h>

namespace {

// The texture cache of a render context: protected members of Qt's class,
// reached through member pointers named from a class derived from it (never
// made: it only names them).
class RenderContextCache : public QSGRenderContext
{
public:
    static QMutex &mutex(QSGRenderContext *context) { return context->*(&RenderContextCache::m_mutex); }
    // Texture by the factory (the picture) it was made from.
    static QHash<QObject *, QSGTexture *> &made(QSGRenderContext *context)
    {
        return context->*(&RenderContextCache::m_textures);
    }
    // Textures whose picture went; deleted at the context's next sync.
    static QSet<QSGTexture *> &dropped(QSGRenderContext *context)
    {
        return context->*(&RenderContextCache::m_texturesToDelete);
    }
};

QSGRenderContext *renderContext(QQuickWindow *scene)
{
    return scene ? QQuickWindowPrivate::get(scene)->context : nullptr;
}

void freeTextures(QQuickWindow *scene)
{
    QSGRenderContext *context = renderContext(scene);
    if (!context || scene->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return;
    QList<QSGTexture *> doomed;
    {
        QMutexLocker locker(&RenderContextCache::mutex(context));
        doomed = RenderContextCache::made(context).values();
        RenderContextCache::made(context).clear();
        doomed += RenderContextCache::dropped(context).values();
        RenderContextCache::dropped(context).clear();
    }
    // The scene's nodes went before the invalidation: nothing draws with these any more.
    qDeleteAll(doomed);
}

const char kAttached[] = "_quorvel_sceneTextures";

} // namespace

void QuickSceneTextures::attach(QQuickWidget *widget)
{
    QQuickWindow *scene = widget ? widget->quickWindow() : nullptr;
    if (!scene || scene->property(kAttached).toBool())
        return;
    scene->setProperty(kAttached, true);
    QObject::connect(
        scene, &QQuickWindow::sceneGraphInvalidated, scene, [scene] { freeTextures(scene); },
        Qt::DirectConnection);
}

QList<QSGTexture *> QuickSceneTextures::held(QQuickWindow *scene)
{
    QSGRenderContext *context = renderContext(scene);
    if (!context)
        return {};
    QMutexLocker locker(&RenderContextCache::mutex(context));
    QList<QSGTexture *> textures = RenderContextCache::made(context).values();
    textures += RenderContextCache::dropped(context).values();
    textures.removeAll(nullptr);
    return textures;
}
