// The stored-files page taking a "listFiles" answer offscreen: rows built
// and shown for 500, 1,000 and 2,000 files. Goal: 2,000 within 500 ms,
// growing linearly.
//
//   bench_filelist

#include "../support/ProgramEnvironment.h"
#include "ContactList.h"
#include "FilesWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTextStream>

namespace {

// Each entry carries its own id and time, and i % 2 makes odd ids the account's own. For i = 2000
// that gives a size of 2,000,000 and "my" 0.
QJsonObject listOf(int count)
{
    QJsonArray files;
    for (int i = 1; i <= count; ++i) {
        files.append(QJsonObject {{"file_id", i},
                                  {"name", QStringLiteral("report-%1.pdf").arg(i)},
                                  {"size", 1000 * i},
                                  {"my", i % 2},
                                  {"account_id", 1},
                                  {"user_id", 2},
                                  {"chat_id", 0},
                                  {"time", 1700000000 + i},
                                  {"key_version", 1},
                                  {"file_key", QString::number(i)}});
    }
    return QJsonObject {{"files", files}};
}

} // namespace

int main(int argc, char *argv[])
{
    bench::setTimeZoneLikeTheProgram();
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set before
    // that line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    ContactList contacts;
    // Ids 1 and 2 are the account_id and user_id that listOf writes into every entry.
    contacts.loadContactList(QJsonObject {{"users",
                                           QJsonArray {QJsonObject {{"id", 1}, {"name", "me"}},
                                                       QJsonObject {{"id", 2}, {"name", "Борис"}}}}},
                             1);
    FileSystem::FilesWidget::Services services;
    services.download.contacts = &contacts;
    for (const int count : {500, 1000, 2000}) {
        // A fresh page per count, destroyed at the end of the pass, so no rows carry over into the
        // next measurement.
        FileSystem::FilesWidget page(services);
        page.resize(640, 480);
        page.show();
        page.showListType(FileSystem::Incomings);
        // Built before the timer starts, which keeps the cost of making the JSON out of the
        // result.
        QJsonObject list = listOf(count);
        QElapsedTimer timer;
        timer.start();
        page.setData(&list);
        // Pending events are handled inside the measured time, so work that setData leaves queued
        // counts too.
        QApplication::processEvents();
        out << count << " files: " << timer.elapsed() << " ms (" << page.rows().size() << " rows)\n";
        out.flush();
    }
    return 0;
}
