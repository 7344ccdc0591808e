/*
 * Gives QML the text scale factor and a JavaScript function that applies it. The factor is written
 * into the function's source, so each change makes a new function before factorChanged() tells
 * bindings to read it.
 */
#include "TextScaleProxy.h"

#include "AppModule.h"
#include "TextScale.h"
#include "TextScaleNotifier.h"

#include <QJSEngine>
#include <QQmlEngine>

TextScaleProxy::TextScaleProxy(QJSEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    makePx();
    connect(TextScaleNotifier::instance(), &TextScaleNotifier::changed, this, [this] {
        makePx();
        Q_EMIT factorChanged();
    });
}

void TextScaleProxy::registerType()
{
    static const bool registered = [] {
        using namespace Quorvel::AppModule;
        // One per engine, owned by it.
        qmlRegisterSingletonType<TextScaleProxy>(
            kCommonUri, kVersionMajor, kVersionMinor, "TextScale",
            [](QQmlEngine *, QJSEngine *engine) -> QObject * { return new TextScaleProxy(engine); });
        return true;
    }();
    Q_UNUSED(registered)
}

qreal TextScaleProxy::factor() const
{
    return QuorvelCommon::TextScale::factor();
}

QJSValue TextScaleProxy::px() const
{
    return m_px;
}

// Seventeen significant digits reproduce a double exactly, so the script multiplies by the very
// factor C++ has. At 1.25 a drawn 13 gives 16.25, rounded to 16.
void TextScaleProxy::makePx()
{
    // Rounds as TextScale::pixels() does (sizes are positive).
    m_px = m_engine->evaluate(
        QStringLiteral("(function (drawn) { return Math.max(1, Math.round(drawn * %1)); })")
            .arg(QuorvelCommon::TextScale::factor(), 0, 'g', 17));
}
