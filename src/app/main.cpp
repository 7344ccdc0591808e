#include "MainWindow.h"
#include "SharedDefaults.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSurfaceFormat>
#include <QTimer>

int main(int argc, char **argv)
{
    QSurfaceFormat format;
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    qputenv("QML_DISABLE_DISK_CACHE", "1");

    QApplication app(argc, argv);
    QApplication::setApplicationName(SharedDefaults::kProductName);
    QApplication::setApplicationVersion(QStringLiteral("v3.8.7"));
    QApplication::setAttribute(Qt::AA_UseOpenGLES, true);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quorvel messanger"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.parse(QCoreApplication::arguments());

    MainWindow window;
    window.show();

    // Test seam: quit by ourselves after the given number of milliseconds.
    bool quitAfterOk = false;
    const int quitAfter = qEnvironmentVariableIntValue("QUORVEL_QUIT_AFTER_MS", &quitAfterOk);
    if (quitAfterOk && quitAfter >= 0)
        QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);

    QApplication::exec();
    return 0;
}
