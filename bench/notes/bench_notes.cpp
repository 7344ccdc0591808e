// Opening a folder record of 1k, 10k and 20k records: decrypting the value,
// parsing it, building the folder's children, selecting the folder in the list
// model and reading every row's roles once, as a view does. Then one record
// created in the 10k folder: the whole record encrypted and written again.
// Prints the median wall time of each; linear growth shows as a time ratio
// close to the size ratio.

#include "Account.h"
#include "Folder.h"
#include "Memo.h"
#include "NodeModel.h"
#include "OldGetNode.h"
#include "ZK_User.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace logic::note;

namespace {

constexpr int kRuns = 7;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A folder value of `count` records as the server stores it.
QString folderValue(int count, const ZKBaseChat *owner)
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
    return folder.toOldKeyValue(owner).value("value").toString();
}

double openOnce(const QString &value, const ZKBaseChat *owner, Folder &folder, NodeModel &model)
{
    QElapsedTimer timer;
    timer.start();
    command::note::OldGetNode request(&folder, owner);
    if (!request.prepare() || !request.deserialize(value))
        return -1;
    model.select(&folder);
    int touched = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        for (int role = NodeModel::NameRole; role <= NodeModel::NodeRole; ++role)
            touched += model.data(index, role).isValid();
    }
    const double elapsed = timer.nsecsElapsed() / 1e6;
    return touched > 0 ? elapsed : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
    ZK_User owner(QJsonObject {{"id", 1}, {"login", "bench"}});
    owner.setGroupKey(1, {QDateTime::currentDateTime(), true, QByteArray(32, '\x42')});

    double previous = 0;
    int previousSize = 0;
    for (const int size : {1000, 10000, 20000}) {
        const QString value = folderValue(size, &owner);
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            Folder folder;
            folder.setId(0);
            folder.setOldKey(OldKey("root-key"));
            NodeModel model(&folder);
            times.push_back(openOnce(value, &owner, folder, model));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const double open = median(times);
        std::printf("open %6d records: %8.2f ms", size, open);
        if (previousSize)
            std::printf("  (x%.2f for x%.1f records)", open / previous, double(size) / previousSize);
        std::printf("\n");
        previous = open;
        previousSize = size;

        if (size == 10000) {
            std::vector<double> edits;
            for (int run = 0; run < kRuns; ++run) {
                Folder folder;
                folder.setId(0);
                folder.setOldKey(OldKey("root-key"));
                NodeModel model(&folder);
                openOnce(value, &owner, folder, model);
                QElapsedTimer timer;
                timer.start();
                auto *memo = new Memo(&folder);
                memo->setName(QStringLiteral("Новая"));
                folder.append(memo);
                memo->setFolder(&folder);
                const QJsonObject entry = folder.toOldKeyValue(&owner);
                model.appendNode(memo);
                edits.push_back(entry.isEmpty() ? -1 : timer.nsecsElapsed() / 1e6);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            std::printf("create one record in the 10000 folder (record rewritten): %8.2f ms\n",
                        median(edits));
        }
    }
    return 0;
}
