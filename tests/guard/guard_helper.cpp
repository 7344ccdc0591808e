#include "SingleApplicationGuard.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() < 2)
        return 2;

    QTextStream out(stdout);
    SingleApplicationGuard guard(app.arguments().at(1));
    if (!guard.tryToRun()) {
        out << "second\n";
        return 0;
    }
    out << "first\n";
    out.flush();

    QObject::connect(&guard, &SingleApplicationGuard::raiseAndShine, &app, [&out] {
        out << "raised\n";
        out.flush();
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
