// The floors for bench_startup: a bare Qt widgets window of the client's
// minimum size with a few raster widgets (a title, two fields and a
// button, no style sheet, no QML), drawn on raster windows like the client's.
// It writes the same start-up lines the client writes, to standard error:
//   "<ms> ms QApplication"                  (the application object made)
//   "<ms> ms window shown"                  (its show() returned)
//   "<ms> ms first paint of the main window"
//   "<ms> ms page shown: Wnd_Auth"          (with --websocket only)
// where <ms> counts from main(); bench_startup times them from the start of
// the process, like the client, and stops it with SIGTERM.
//
//   bench_bare_window [--websocket wss://HOST:PORT --ca FILE]
//
// Built as bench_bare_raster_window (QUORVEL_BARE_RASTER_ONLY) it is the
// bare window alone, linking Qt Widgets and nothing of the network: the
// floor of the client's first window.
//
// With --websocket it is the floor of the client's login page: it shows a
// loading line, opens the same TLS WebSocket the client opens (the TLS
// library set up on a worker from the start of main(), the system's
// authorities plus FILE, the peer verified), and shows its form once the
// server's first message has come, as the client shows its login page after
// the server's "auth".

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>
#ifndef QUORVEL_BARE_RASTER_ONLY
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QWebSocket>
#endif

#include <cstdio>
#include <future>

namespace {

QElapsedTimer g_clock;

void say(const char *what)
{
    std::fprintf(stderr, "%.1f ms %s\n", g_clock.nsecsElapsed() / 1e6, what);
    std::fflush(stderr);
}

class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            say("first paint of the main window");
            watched->removeEventFilter(this);
        }
        return false;
    }
};

QWidget *form()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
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
    return page;
}

#ifndef QUORVEL_BARE_RASTER_ONLY
QByteArray randomText(int length)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text += kAlphabet[QRandomGenerator::system()->bounded(int(sizeof(kAlphabet)) - 1)];
    return text;
}

// The upgrade request of the client's first connection: the same headers, of
// the same lengths.
QNetworkRequest upgradeRequest(const QString &address)
{
    QNetworkRequest request {QUrl(address)};
    request.setRawHeader("session", randomText(64));
    request.setRawHeader("os", "MacOS");
    request.setRawHeader("instantDisconnect", "1");
    request.setRawHeader("sessionOTC", "");
    request.setRawHeader("nextSessionOTC", randomText(20));
    request.setRawHeader("protocol", "1");
    request.setRawHeader("Version",
                         "appType:Desktop;appVersion:0.0.0;deviceName:bench;systemVersion:Debian 12");
    return request;
}

QString argument(const QStringList &arguments, const QString &name)
{
    const int at = arguments.indexOf(name);
    return at >= 0 ? arguments.value(at + 1) : QString();
}
#endif

} // namespace

int main(int argc, char **argv)
{
    g_clock.start();
#ifndef QUORVEL_BARE_RASTER_ONLY
    // The TLS library is set up on a worker from the start, as the client does.
    std::future<bool> tls = std::async(std::launch::async, [] { return QSslSocket::supportsSsl(); });
#endif
    // Raster windows, as the client's (a window able to take OpenGL content
    // would load the OpenGL driver first).
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    say("QApplication");
#ifdef QUORVEL_BARE_RASTER_ONLY
    const QString address;
#else
    const QStringList arguments = QCoreApplication::arguments();
    const QString address = argument(arguments, QStringLiteral("--websocket"));
#endif
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setMinimumSize(800, 600);
    auto *layout = new QVBoxLayout(&window);
    auto *pages = new QStackedWidget;
    layout->addWidget(pages);
    if (address.isEmpty()) {
        pages->addWidget(form());
    } else {
        pages->addWidget(new QLabel(QStringLiteral("Загрузка…")));
    }
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.show();
    say("window shown");

#ifdef QUORVEL_BARE_RASTER_ONLY
    return app.exec();
#else
    QWebSocket socket;
    if (!address.isEmpty()) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &window, [pages] {
            if (pages->count() > 1)
                return;
            pages->addWidget(form());
            pages->setCurrentIndex(1);
            say("page shown: Wnd_Auth");
        });
        QObject::connect(&socket, QOverload<const QList<QSslError> &>::of(&QWebSocket::sslErrors), &window,
                         [](const QList<QSslError> &errors) {
                             for (const QSslError &error : errors)
                                 std::fprintf(stderr, "TLS: %s\n", error.errorString().toUtf8().constData());
                         });
        const QString authorities = argument(arguments, QStringLiteral("--ca"));
        // On the loop's first turn, after the window was asked to show.
        QTimer::singleShot(0, &socket, [&socket, &tls, address, authorities] {
            tls.wait();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            if (!authorities.isEmpty())
                configuration.addCaCertificates(authorities);
            configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
            socket.setSslConfiguration(configuration);
            socket.open(upgradeRequest(address));
        });
    }
    const int result = app.exec();
    if (tls.valid())
        tls.wait();
    return result;
#endif
}
