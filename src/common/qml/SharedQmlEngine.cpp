/*
 * Creates one QQmlEngine on first demand and hands the same one to later callers. Owner and engine
 * sit in QPointers, so when the engine is destroyed with its parent the pointer clears itself and
 * exists() turns false. prepare() goes through engine(), so it too creates the engine when there
 * is none.
 */
#include "SharedQmlEngine.h"

#include "ImageProvider.h"
#include "PaletteProxy.h"
#include "QuickWidgetPaper.h"
#include "SlicedIncubation.h"
#include "TextScaleProxy.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>

namespace {

QPointer<QObject> g_owner;
QPointer<QQmlEngine> g_engine;

} // namespace

QQmlEngine *SharedQmlEngine::engine()
{
    if (!g_engine) {
        // The pages' text sizes and colours come from them.
        TextScaleProxy::registerType();
        PaletteProxy::registerType();
        QuickWidgetPaper::install();
        g_engine = new QQmlEngine(g_owner ? g_owner.data() : QCoreApplication::instance());
        g_engine->addImageProvider(ImageProvider::scheme(), new ImageProvider);
        // What is built asynchronously is built in slices between events.
        g_engine->setIncubationController(new SlicedIncubation(g_engine));
    }
    return g_engine;
}

bool SharedQmlEngine::exists()
{
    return !g_engine.isNull();
}

void SharedQmlEngine::setOwner(QObject *owner)
{
    g_owner = owner;
    // An engine that already exists moves to the new owner; a null owner hands it to the
    // application object.
    if (g_engine)
        g_engine->setParent(owner ? owner : QCoreApplication::instance());
}

void SharedQmlEngine::prepare(const QUrl &url)
{
    QQmlEngine *shared = engine();
    const QString name = QStringLiteral("prepared:") + url.toString();
    if (shared->findChild<QQmlComponent *>(name, Qt::FindDirectChildrenOnly))
        return;
    // The engine is its parent and the name holds the url, which is how the search above finds it
    // on a second call.
    auto *component = new QQmlComponent(shared, url, QQmlComponent::Asynchronous, shared);
    component->setObjectName(name);
}
