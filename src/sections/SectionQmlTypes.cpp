/*
 * Makes two C++ classes known to QML by name, under the application module's URI and version,
 * without letting QML create them.
 */
#include "SectionQmlTypes.h"

#include "AppModule.h"
#include "AppSectionController.h"
#include "AppSectionInfo.h"

#include <QQmlEngine>

namespace Quorvel {

void registerSectionQmlTypes()
{
    // The QML engine reports this text when a document tries to create either type.
    const QString reason = QStringLiteral("Uncreatable type");
    qmlRegisterUncreatableType<AppSectionInfo>(AppModule::kAppUri, AppModule::kVersionMajor,
                                               AppModule::kVersionMinor, "AppSectionInfo", reason);
    qmlRegisterUncreatableType<AppSectionController>(AppModule::kAppUri, AppModule::kVersionMajor,
                                                     AppModule::kVersionMinor, "AppSectionController",
                                                     reason);
}

} // namespace Quorvel
