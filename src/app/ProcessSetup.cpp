#include "ProcessSetup.h"

#include "AdminQmlTypes.h"
#include "AllocatorTuning.h"
#include "AppModule.h"
#include "Application.h"
#include "FocusMark.h"
#include "FontConfiguration.h"
#include "QmlDiskCache.h"
#include "QuickRendering.h"
#include "QuickWidgetAccessibility.h"
#include "QuickWidgetTabbing.h"
#include "SectionQmlTypes.h"
#include "SharedDefaults.h"

#include <QApplication>
#include <QIcon>
#include <QSurfaceFormat>

namespace QuorvelApp {

void ProcessSetup::beforeApplication()
{
    QuorvelCommon::tuneAllocator();
    FontConfiguration::startLoading();
    // Without TZ, glibc reads the zone file again on every local-time
    // conversion, which makes loading a large contact list several times slower.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");

    QSurfaceFormat format;
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    QuickRendering::choose();
    // The QML pages inside widgets join their window's accessibility tree.
    QuickWidgetAccessibility::install();
    // Qt reads these when the application object is made, not later.
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
}

void ProcessSetup::afterApplication()
{
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral("v3.8.7"));
    // The window's class is the application name ("Quorvel", the desktop
    // entry's StartupWMClass); the icon is the desktop theme's, where installed.
    QGuiApplication::setDesktopFileName(SharedDefaults::kDesktopId);
    QApplication::setWindowIcon(QIcon::fromTheme(
        SharedDefaults::kDesktopId, QIcon(SharedDefaults::picturePath(QStringLiteral("ico/quorvel.icns")))));

    // Pages compiled by an earlier run of the same build are loaded from disk.
    QmlDiskCache::useFolderOfThisBuild(QmlDiskCache::defaultRoot());

    Quorvel::AppModule::registerQmlTypes();
    Application::registerQmlType();
    Quorvel::registerSectionQmlTypes();
    AdminQmlTypes::registerQmlTypes();

    // Keyboard focus is marked in our own style wherever it goes, and Tab
    // leaves a QML page at its last control.
    FocusMark::install();
    QuickWidgetTabbing::install();
}

} // namespace QuorvelApp
