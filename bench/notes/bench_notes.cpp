// Opening a folder record of 1k, 10k and 20k records: decrypting the value,
// parsing it, building the folder's children, selecting the folder in the list
// model and reading every row's roles once, as a view does. Then one record
// created in the 10k folder: the whole record encrypted and written again.
// The folder value is handed over as the network layer gives it: a string of
// the parsed reply. Prints the first, minimum and median wall time of each,
// with the processor time in brackets; linear growth shows as a time ratio close to the
// size ratio.

#include "../support/ProgramEnvironment.h"
#include "../support/Timing.h"
#include "Account.h"
#include "Folder.h"
#include "Memo.h"
#include "NodeModel.h"
#include "OldGetNode.h"
#include "ZK_User.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cstdio>
#include <vector>

using namespace logic::note;

namespace {

constexpr int kRuns = 7;

// A folder value of `count` records as the server stores it, read from a reply.
QJsonValue folderValue(int count, const ZKBaseChat *owner)
{
    Folder folder;
    folder.setId(0);
    folder.setOldKey(OldKey("root-key"));
    for (int i = 0; i < count; ++i) {
        Node *node = i % 2 ? static_cast<Node *>(new Memo(&folder)) : new Account(&folder);
        node->setName(QStringLiteral("Запись номер %1").arg(i));
        node->setComment(QStringLiteral("Комментарий к записи %1, немного текста").arg(i));
        node->setProperty("login", QStringLiteral("user%1").arg(i));
        folder.append(node);
    }
    const QJsonObject entry = folder.toOldKeyValue(owner);
    const QByteArray reply = QJsonDocument(QJsonObject {{"data", entry.value("value")}}).toJson();
    return QJsonDocument::fromJson(reply).object().value("data");
}

bool openOnce(const QJsonValue &value, const ZKBaseChat *owner, Folder &folder, NodeModel &model)
{
    command::note::OldGetNode request(&folder, owner);
    if (!request.prepare() || !request.deserialize(value))
        return false;
    model.select(&folder);
    int touched = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        for (int role = NodeModel::NameRole; role <= NodeModel::NodeRole; ++role)
            touched += model.data(index, role).isValid();
    }
    return touched > 0;
}

void print(const char *what, const bench::Summary &summary)
{
    std::printf("%s: first %8.2f ms (%7.2f), min %8.2f ms (%7.2f), median %8.2f ms (%7.2f)", what,
                summary.first.wall, summary.first.cpu, summary.min.wall, summary.min.cpu, summary.median.wall,
                summary.median.cpu);
}

} // namespace

int main(int argc, char *argv[])
{
    bench::setTimeZoneLikeTheProgram();
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
    ZK_User owner(QJsonObject {{"id", 1}, {"login", "bench"}});
    owner.setGroupKey(1, {QDateTime::currentDateTime(), true, QByteArray(32, '\x42')});

    double previous = 0;
    int previousSize = 0;
    for (const int size : {1000, 10000, 20000}) {
        const QJsonValue value = folderValue(size, &owner);
        std::vector<bench::Sample> times;
        for (int run = 0; run < kRuns; ++run) {
            Folder folder;
            folder.setId(0);
            folder.setOldKey(OldKey("root-key"));
            NodeModel model(&folder);
            const bench::Stopwatch stopwatch;
            const bool opened = openOnce(value, &owner, folder, model);
            times.push_back(opened ? stopwatch.elapsed() : bench::Sample {-1, -1});
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const bench::Summary open = bench::summarise(times);
        const QByteArray label = QStringLiteral("open %1 records").arg(size, 6).toLatin1();
        print(label.constData(), open);
        if (previousSize)
            std::printf("  (x%.2f for x%.1f records)", open.median.cpu / previous,
                        double(size) / previousSize);
        std::printf("\n");
        previous = open.median.cpu;
        previousSize = size;

        if (size == 10000) {
            std::vector<bench::Sample> edits;
            for (int run = 0; run < kRuns; ++run) {
                Folder folder;
                folder.setId(0);
                folder.setOldKey(OldKey("root-key"));
                NodeModel model(&folder);
                openOnce(value, &owner, folder, model);
                const bench::Stopwatch stopwatch;
                auto *memo = new Memo(&folder);
                memo->setName(QStringLiteral("Новая"));
                folder.append(memo);
                memo->setFolder(&folder);
                const QJsonObject entry = folder.toOldKeyValue(&owner);
                model.appendNode(memo);
                edits.push_back(entry.isEmpty() ? bench::Sample {-1, -1} : stopwatch.elapsed());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            print("create one record in the 10000 folder (record rewritten)", bench::summarise(edits));
            std::printf("\n");
        }
    }
    return 0;
}
