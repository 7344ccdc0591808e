/*
 * Copies the palette's roles into a QML property map when built and again on each palette change.
 */
#include "PaletteProxy.h"

#include "AppModule.h"
#include "Palette.h"
#include "PaletteNotifier.h"

#include <QQmlEngine>

PaletteProxy::PaletteProxy(QObject *parent)
    : QQmlPropertyMap(this, parent)
{
    take();
    connect(PaletteNotifier::instance(), &PaletteNotifier::changed, this, [this] {
        // The colours are refreshed before schemeChanged goes out, so a handler of that signal
        // reads the new ones.
        take();
        Q_EMIT schemeChanged();
    });
}

void PaletteProxy::registerType()
{
    // The local static runs its initialiser on the first call only, so later calls don't register
    // the type again.
    static const bool registered = [] {
        using namespace Quorvel::AppModule;
        // One per engine, owned by it.
        qmlRegisterSingletonType<PaletteProxy>(
            kCommonUri, kVersionMajor, kVersionMinor, "Colours",
            [](QQmlEngine *, QJSEngine *) -> QObject * { return new PaletteProxy; });
        return true;
    }();
    Q_UNUSED(registered)
}

QString PaletteProxy::scheme() const
{
    return QuorvelCommon::Palette::schemeName(QuorvelCommon::Palette::scheme());
}

void PaletteProxy::take()
{
    for (const QString &role : QuorvelCommon::Palette::roles())
        insert(role, QuorvelCommon::Palette::colour(role));
}
