// A history of 20 pictures in a dialog (two pages of ten, as the server sends them): the pictures are
// uploaded to quorvel-testserver (its own process) first, then a view offscreen gets the page and is scrolled
// up through it a step at a time, each step a delivery of its own. Every delivery of the GUI thread is timed
// (wall and processor time) from the page's arrival until every row shows its thumbnail; each row's thumbnail
// is timed from the delivery that built the row (its fetch started) to the one that showed it.
//
//   bench_picture_page [--runs N] [--side PX] [--no-thumbnails] [path of quorvel-testserver]
//
// --no-thumbnails: the same page and steps with no thumbnail fetched (what
// the file rows cost by themselves). BENCH_PICTURE_ROWS=1 in the environment
// prints each row's way (built, download started and ended, shown).
//
// Goals: no delivery over 16 ms; a thumbnail within 100 ms of its row on a
// quiet machine. Needs the release tree configured with
// -DQUORVEL_BUILD_TESTS=ON (for quorvel-testserver).

#include "../support/ProgramEnvironment.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContactList.h"
#include "FileLoader.h"
#include "Parameters.h"
#include "UserFileMessage.h"
#include "WSClient.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int kPictures = 20;
constexpr double kDeliveryGoalMs = 16;
constexpr double kThumbnailGoalMs = 100;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

double threadMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The GUI thread's deliveries, each top-level one timed while recording is on.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    struct Delivery
    {
        double wallMs = 0;
        double cpuMs = 0;
        QString what;
    };

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!recording || m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        // The delivery may delete its receiver (a deferred delete, a
        // finished watcher): what is told of it is taken before.
        const char *const className = receiver->metaObject()->className();
        const int type = int(event->type());
        const QPointer<QObject> alive(receiver);
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadMs();
        const bool result = QApplication::notify(receiver, event);
        const double spentCpu = threadMs() - cpu;
        const double spentWall = wall.nsecsElapsed() / 1e6;
        --m_depth;
        if (spentWall > longest.wallMs || spentCpu > heaviest.cpuMs) {
            const QString what
                = QStringLiteral("event %1 to %2 %3")
                      .arg(type)
                      .arg(QString::fromLatin1(className), alive ? alive->objectName() : QString());
            if (spentWall > longest.wallMs)
                longest = {spentWall, spentCpu, what};
            if (spentCpu > heaviest.cpuMs)
                heaviest = {spentWall, spentCpu, what};
        }
        ++deliveries;
        overGoal += spentWall > kDeliveryGoalMs ? 1 : 0;
        if (afterDelivery)
            afterDelivery();
        return result;
    }

    void reset()
    {
        longest = {};
        heaviest = {};
        deliveries = 0;
        overGoal = 0;
    }

    bool recording = false;
    std::function<void()> afterDelivery;
    Delivery longest;
    Delivery heaviest;
    int deliveries = 0;
    int overGoal = 0;

private:
    int m_depth = 0;
};

// A photo-like picture: gradients and noise, so that it compresses as a photo does.
QByteArray photo(int side, int seed)
{
    QImage image(side, side * 3 / 4, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 160, 220));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QRandomGenerator random {quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(24)) - 12;
            const QRgb pixel = line[x];
            line[x] = qRgb(qBound(0, qRed(pixel) + noise, 255), qBound(0, qGreen(pixel) + noise, 255),
                           qBound(0, qBlue(pixel) + noise, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// One pass of the event loop, asleep until something arrives (at the latest
// after ms). The bounded processEvents(flags, ms) ignores WaitForMoreEvents:
// a loop of it spins, and took a core from the downloads and decoders.
void waitForEvents(int ms)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char *argv[])
{
    bench::setTimeZoneLikeTheProgram();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
    int runs = 3;
    int side = 1600;
    bool thumbnails = true;
    QString serverPath
        = QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/support/quorvel-testserver");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--no-thumbnails"))
            thumbnails = false;
        else if (args.at(i) == QLatin1String("--side") && i + 1 < args.size())
            side = qBound(64, args.at(++i).toInt(), 4096);
        else
            serverPath = args.at(i);
    }

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_picture_page-XXXXXX"));
    const QString fixturePath = dir.filePath(QStringLiteral("fixture.json"));
    {
        QFile fixture(fixturePath);
        const QJsonObject json {
            {"server_info", QJsonObject {{"MAX_FILE_SIZE", 104857600}}},
            {"users",
             QJsonArray {QJsonObject {{"id", 1}, {"login", "bench"}, {"password", "bench-pass"}},
                         QJsonObject {{"id", 2}, {"login", "peer"}, {"password", "peer-pass"}}}}};
        if (!fixture.open(QIODevice::WriteOnly) || fixture.write(QJsonDocument(json).toJson()) <= 0)
            return 1;
    }
    QProcess server;
    QProcessEnvironment serverEnvironment = QProcessEnvironment::systemEnvironment();
    serverEnvironment.insert(QStringLiteral("TMPDIR"), dir.path());
    server.setProcessEnvironment(serverEnvironment);
    server.start(serverPath, {QStringLiteral("--fixture"), fixturePath});
    // The server goes with the bench, whichever way it ends.
    struct ServerStop
    {
        QProcess &process;
        ~ServerStop()
        {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    } serverStop {server};
    QString address;
    QElapsedTimer waiting;
    waiting.start();
    while (address.isEmpty() && waiting.elapsed() < 20000 && server.waitForReadyRead(20000)) {
        const auto match = QRegularExpression(QStringLiteral("Listening on (\\S+)"))
                               .match(QString::fromUtf8(server.readAllStandardOutput()));
        if (match.hasMatch())
            address = match.captured(1);
    }
    if (address.isEmpty()) {
        out() << "quorvel-testserver did not start (" << serverPath << ")\n";
        return 1;
    }

    WSClient *client = WSClient::getInstance();
    QSignalSpy auth(client, &WSClient::auth);
    client->start(address);
    if (!auth.wait(20000)) {
        out() << "no connection\n";
        return 1;
    }
    QSignalSpy ready(client, &WSClient::contactListReceived);
    client->sendLogin(QStringLiteral("bench"), QStringLiteral("bench-pass"));
    if (!ready.wait(60000)) {
        out() << "no sign-in\n";
        return 1;
    }
    QuorvelSettings::Parameters::getInstance()->setId(1);
    ZK_User conversation(QJsonObject {{"id", 2}, {"name", "Peer"}});
    conversation.setGroupKey(1, {QDateTime::currentDateTime(), true, ZK_Crypt::genKey(32, true)});
    FileLoader::fileTransferSslConfiguration();

    // The pictures, on the server.
    std::vector<UserFileMessage::FileInfo> stored;
    qint64 bytesStored = 0;
    for (int i = 0; i < kPictures; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i + 1));
        QFile file(path);
        const QByteArray bytes = photo(side, i + 1);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();
        FileLoader uploader(&conversation, 1, QString(), nullptr);
        QSignalSpy uploaded(&uploader, &FileLoader::sgUploadComplete);
        QSignalSpy failed(&uploader, &FileLoader::sgInternalError);
        uploader.sendFileByPath(path);
        while (uploaded.isEmpty() && failed.isEmpty())
            uploaded.wait(60000);
        if (uploaded.isEmpty()) {
            out() << "upload failed: " << uploader.error() << "\n";
            return 1;
        }
        UserFileMessage::FileInfo info;
        info.name = QFileInfo(path).fileName();
        info.size = int(bytes.size());
        info.key = uploaded.first().first().toJsonObject().value("key").toString();
        info.keyVersion = 1;
        stored.push_back(info);
        bytesStored += bytes.size();
    }
    out() << kPictures << " pictures " << side << "x" << side * 3 / 4 << " JPEG, "
          << bytesStored / kPictures / 1024 << " KiB each on average\n";

    // Without thumbnails: what the same page of file rows costs the GUI thread by itself.
    UserFileMessage::setThumbnailsFetched(thumbnails);
    bool allMet = true;
    for (int run = 1; run <= runs; ++run) {
        ChatModel model(ChatView::Dialog);
        ChatView view(1, ChatView::Dialog, &model);
        view.resize(1000, 700);
        view.show();
        QCoreApplication::processEvents();

        QVector<BaseMessage *> page;
        std::vector<UserFileMessage *> rows;
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        for (int i = 0; i < kPictures; ++i) {
            auto *row
                = new UserFileMessage(&conversation, start.addSecs(60 * i), false, 2, QStringLiteral("Peer"),
                                      stored[size_t(i)], 1000 * run + i + 1, QPixmap());
            page.append(row);
            rows.push_back(row);
        }
        // Each row: when its fetch started (the delivery that built it) and when it showed.
        QElapsedTimer clock;
        std::vector<double> builtAt(rows.size(), -1);
        std::vector<double> shownAt(rows.size(), -1);
        std::vector<double> startedAt(rows.size(), -1);
        std::vector<double> downloadedAt(rows.size(), -1);
        std::vector<bool> watched(rows.size(), false);
        app.afterDelivery = [&] {
            for (size_t i = 0; i < rows.size(); ++i) {
                if (builtAt[i] < 0 && rows[i]->thumbnailState() != UserFileMessage::Thumbnail::None)
                    builtAt[i] = clock.nsecsElapsed() / 1e6;
                // A download waits for its place while others run.
                if (!watched[i] && rows[i]->thumbnailLoader()) {
                    watched[i] = true;
                    startedAt[i] = clock.nsecsElapsed() / 1e6;
                    QObject::connect(rows[i]->thumbnailLoader(), &FileLoader::sgDownloadCompleted, &view,
                                     [&, i] { downloadedAt[i] = clock.nsecsElapsed() / 1e6; });
                }
                if (shownAt[i] < 0 && rows[i]->thumbnailState() == UserFileMessage::Thumbnail::Shown)
                    shownAt[i] = clock.nsecsElapsed() / 1e6;
            }
        };
        app.reset();
        app.recording = true;
        clock.start();
        // The history comes as the server's pages do, ten records each, each
        // answer a delivery of its own: the newer ten, then the older ten.
        QTimer::singleShot(0, &view, [&] {
            model.checkAndSetReadyToLoad();
            view.loadMoreMessages(page.mid(kPictures / 2));
        });
        QTimer::singleShot(0, &view, [&] {
            model.checkAndSetReadyToLoad();
            view.loadMoreMessages(page.mid(0, kPictures / 2));
        });
        QScrollBar *bar = view.scrollBar();
        // Settled: the rows built asked for their thumbnails and none is on
        // its way. Before the first row asks (the page's rows are built and
        // ask a turn later), nothing is on its way either, but a step then
        // would scroll the rows in sight away before any of their thumbnails
        // were asked for.
        const auto settled = [&] {
            const bool asked = !thumbnails || std::any_of(rows.begin(), rows.end(), [](UserFileMessage *row) {
                return row->thumbnailState() != UserFileMessage::Thumbnail::None;
            });
            return asked && std::all_of(rows.begin(), rows.end(), [](UserFileMessage *row) {
                       return row->thumbnailState() != UserFileMessage::Thumbnail::Fetching;
                   });
        };
        const auto allShown
            = [&] { return std::all_of(shownAt.begin(), shownAt.end(), [](double at) { return at >= 0; }); };
        QElapsedTimer bound;
        bound.start();
        int steps = 0;
        while ((thumbnails ? !allShown() : steps < 30) && bound.elapsed() < 60000) {
            ++steps;
            QElapsedTimer quiet;
            quiet.start();
            while (!settled() && quiet.elapsed() < 10000)
                waitForEvents(20);
            // A step up through the page, as a wheel turn moves it.
            QTimer::singleShot(0, bar, [bar] {
                if (bar)
                    bar->setValue(bar->value() - 120);
            });
            QElapsedTimer turn;
            turn.start();
            while (turn.elapsed() < 50)
                waitForEvents(10);
        }
        app.recording = false;
        app.afterDelivery = nullptr;

        std::vector<double> latencies;
        std::vector<double> downloads;
        int shown = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (shownAt[i] >= 0) {
                ++shown;
                latencies.push_back(shownAt[i] - builtAt[i]);
                if (downloadedAt[i] >= 0)
                    downloads.push_back(downloadedAt[i] - builtAt[i]);
            }
        }
        const double worstThumbnail
            = latencies.empty() ? -1 : *std::max_element(latencies.begin(), latencies.end());
        // The slowest row's way: built, its download started (after others
        // ahead of it), downloaded, shown; ms from the page's first delivery.
        QString slowestRow;
        if (qEnvironmentVariableIsSet("BENCH_PICTURE_ROWS"))
            for (size_t i = 0; i < rows.size(); ++i)
                out() << "  row " << i + 1 << ": built " << builtAt[i] << ", download from " << startedAt[i]
                      << " to " << downloadedAt[i] << ", shown " << shownAt[i] << " ms\n";
        for (size_t i = 0; i < rows.size(); ++i)
            if (shownAt[i] >= 0 && shownAt[i] - builtAt[i] == worstThumbnail)
                slowestRow = QStringLiteral("row %1 built at %2, download from %3 to %4, shown at %5 ms; ")
                                 .arg(i + 1)
                                 .arg(builtAt[i], 0, 'f', 1)
                                 .arg(startedAt[i], 0, 'f', 1)
                                 .arg(downloadedAt[i], 0, 'f', 1)
                                 .arg(shownAt[i], 0, 'f', 1);
        const bool met
            = (shown == kPictures || !thumbnails) && app.overGoal == 0 && worstThumbnail <= kThumbnailGoalMs;
        allMet = allMet && met;
        out() << "run " << run << ": " << shown << "/" << kPictures << " thumbnails; " << app.deliveries
              << " deliveries, " << app.overGoal << " over " << kDeliveryGoalMs << " ms; longest "
              << QString::number(app.longest.wallMs, 'f', 1) << " ms wall ("
              << QString::number(app.longest.cpuMs, 'f', 1) << " ms CPU, " << app.longest.what
              << "); heaviest " << QString::number(app.heaviest.cpuMs, 'f', 1) << " ms CPU ("
              << app.heaviest.what << "); thumbnail after its row: median "
              << QString::number(percentile(latencies, 0.5), 'f', 1) << " ms, slowest "
              << QString::number(worstThumbnail, 'f', 1) << " ms (its download: median "
              << QString::number(percentile(downloads, 0.5), 'f', 1) << " ms, slowest "
              << QString::number(
                     downloads.empty() ? -1 : *std::max_element(downloads.begin(), downloads.end()), 'f', 1)
              << " ms); slowest: " << slowestRow << "-> " << (met ? "met" : "NOT met") << "\n";
        out().flush();
    }
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        out() << "load " << load.readAll().split(' ').mid(0, 3).join(' ') << "\n";
    client->stop();
    QCoreApplication::processEvents();
    return allMet ? 0 : 2;
}
