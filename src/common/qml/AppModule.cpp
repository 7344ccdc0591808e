#include "AppModule.h"

#include "ClipboardProxy.h"
#include "CompositeProperty.h"
#include "InitialsProxy.h"
#include "PaletteProxy.h"
#include "PropertyAdapter.h"
#include "PropertyController.h"
#include "TextScaleProxy.h"

#include <QQmlEngine>

namespace Quorvel::AppModule {

namespace {

const char *const kUncreatable = "Uncreatable type";

void registerAppModule()
{
    // "Quorvel.App" 1.0, in this order:
    //   "App"                  the application object, a singleton through
    //                          SingletoneRegistrar::registerSingletone<Application>;
    //   "AppSectionInfo"       uncreatable (kUncreatable);
    //   "AppSectionController" uncreatable (kUncreatable).
    // Their classes live above this library; they are registered here as soon as
    // the application object and the section framework exist.
}

void registerCommonModule()
{
    qmlRegisterUncreatableType<CompositeProperty>(kCommonUri, kVersionMajor, kVersionMinor,
                                                  "CompositeProperty", QString::fromLatin1(kUncreatable));
    qmlRegisterType<PropertyAdapter>(kCommonUri, kVersionMajor, kVersionMinor, "PropertyAdapter");
    qmlRegisterType<PropertyController>(kCommonUri, kVersionMajor, kVersionMinor, "PropertyController");
    qmlRegisterType<ClipboardProxy>(kCommonUri, kVersionMajor, kVersionMinor, "Clipboard");
    // One per engine, owned by it.
    qmlRegisterSingletonType<InitialsProxy>(
        kCommonUri, kVersionMajor, kVersionMinor, "Initials",
        [](QQmlEngine *, QJSEngine *) -> QObject * { return new InitialsProxy; });
    TextScaleProxy::registerType();
    PaletteProxy::registerType();
}

} // namespace

void registerQmlTypes()
{
    registerAppModule();
    registerCommonModule();
}

} // namespace Quorvel::AppModule
