// The floor for bench_startup: a bare Qt widgets window of the client's
// minimum size with a few raster widgets (a title, two fields and a
// button, no style sheet, no QML), drawn on raster windows like the client's. It writes the same start-up
// line the client writes at its first paint, to standard error:
//   "<ms> ms first paint of the main window"
// where <ms> counts from main(); bench_startup times it from the start of
// the process, like the client, and stops it with SIGTERM.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

QElapsedTimer g_clock;

class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            std::fprintf(stderr, "%.1f ms first paint of the main window\n", g_clock.nsecsElapsed() / 1e6);
            std::fflush(stderr);
            watched->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    g_clock.start();
    // Raster windows, as the client's (a window able to take OpenGL content
    // would load the OpenGL driver first).
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setMinimumSize(800, 600);
    auto *layout = new QVBoxLayout(&window);
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("Вход")), 0, Qt::AlignCenter);
    auto *login = new QLineEdit;
    login->setPlaceholderText(QStringLiteral("Логин"));
    layout->addWidget(login, 0, Qt::AlignCenter);
    auto *password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password, 0, Qt::AlignCenter);
    layout->addWidget(new QPushButton(QStringLiteral("Вход")), 0, Qt::AlignCenter);
    layout->addStretch();
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
