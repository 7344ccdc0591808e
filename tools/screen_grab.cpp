// Saves what the X screen shows as a PNG: the documentation's screenshots are
// taken from a real client under Xvfb with this (scripts/screenshots).
//
//   quorvel-screen-grab OUT.png [x y width height]

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 && args.size() != 6) {
        std::fprintf(stderr, "usage: quorvel-screen-grab OUT.png [x y width height]\n");
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "quorvel-screen-grab: no screen\n");
        return 1;
    }
    QPixmap picture = args.size() == 6
        ? screen->grabWindow(0, args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt())
        : screen->grabWindow(0);
    if (picture.isNull() || !picture.save(args[1], "PNG")) {
        std::fprintf(stderr, "quorvel-screen-grab: could not save %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
