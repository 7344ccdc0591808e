#include "TextScaleProxy.h"

#include "AppModule.h"
#include "TextScale.h"

#include <QQmlEngine>

TextScaleProxy::TextScaleProxy(QObject *parent)
    : QObject(parent)
{
}

void TextScaleProxy::registerType()
{
    static const bool registered = [] {
        using namespace Quorvel::AppModule;
        // One per engine, owned by it.
        qmlRegisterSingletonType<TextScaleProxy>(
            kCommonUri, kVersionMajor, kVersionMinor, "TextScale",
            [](QQmlEngine *, QJSEngine *) -> QObject * { return new TextScaleProxy; });
        return true;
    }();
    Q_UNUSED(registered)
}

qreal TextScaleProxy::factor() const
{
    return QuorvelCommon::TextScale::factor();
}

int TextScaleProxy::px(qreal drawn) const
{
    return QuorvelCommon::TextScale::pixels(drawn);
}
