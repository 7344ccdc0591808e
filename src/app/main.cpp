#include "AdminQmlTypes.h"
#include "AllocatorTuning.h"
#include "AppModule.h"
#include "Application.h"
#include "QuickRendering.h"
#include "SectionQmlTypes.h"
#include "StartupTrace.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSurfaceFormat>

int main(int argc, char **argv)
{
    QuorvelCommon::StartupTrace::mark("main entered");
    QuorvelCommon::tuneAllocator();
    // Without TZ, glibc reads the zone file again on every local-time
    // conversion, which makes loading a large contact list several times slower.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");

    QSurfaceFormat format;
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    QuorvelApp::QuickRendering::choose();
    // Qt reads these when the application object is made, not later.
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    QApplication app(argc, argv);
    QuorvelCommon::StartupTrace::mark("QApplication");
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral("v3.8.7"));

    // Only the standard options are known, and none of them is acted upon.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quorvel messanger"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.parse(QCoreApplication::arguments());

    Quorvel::AppModule::registerQmlTypes();
    Application::registerQmlType();
    Quorvel::registerSectionQmlTypes();
    AdminQmlTypes::registerQmlTypes();
    QuorvelCommon::StartupTrace::mark("QML types registered");

    int result = 0;
    do {
        Application application;
        result = application.exec();
    } while (result == Application::kRestartCode);
    return 0;
}
