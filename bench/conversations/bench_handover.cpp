// What a large key hand-over ("gk_sent") costs the GUI thread before any key
// is unwrapped: the frame's parse, then the choice of the versions to unwrap,
// as the client made it before (every entry read and converted, then the
// newest 256 not held kept) and as it makes it now (versions chosen from the
// names, only the chosen entries read). The unwrapping itself runs on a
// worker and is not measured here.
//
// Usage: bench_handover [entries ...]    (default 10000 40000)

#include "../support/Timing.h"
#include "ReceivedGroupKeys.h"
#include "ZK_User.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 5;

// A "gk_sent" of entries versions, each wrapped key the size of one under
// RSA-4096 (512 bytes, as Base64), as the server sends it.
QByteArray frameOf(int entries)
{
    QJsonObject keys;
    QByteArray wrapped(512, '\0');
    for (int version = 1; version <= entries; ++version) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(wrapped.data()), 512 / 4);
        keys.insert(QString::number(version),
                    QJsonObject {{"date", 1700000000}, {"key", QString::fromLatin1(wrapped.toBase64())}});
    }
    return QJsonDocument(QJsonObject {{"command", "gk_sent"}, {"from", 2}, {"to", 1}, {"keys", keys}})
        .toJson(QJsonDocument::Compact);
}

template<class Step> bench::Summary timed(Step step)
{
    std::vector<bench::Sample> samples;
    for (int run = 0; run < kRuns; ++run) {
        bench::Stopwatch watch;
        step();
        samples.push_back(watch.elapsed());
    }
    return bench::summarise(samples);
}

void print(const char *what, const bench::Summary &summary)
{
    std::printf("  %-40s median %8.1f ms wall %8.1f ms CPU, first run %8.1f ms\n", what,
                summary.median.wall, summary.median.cpu, summary.first.wall);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 40000};
    ZK_User record(QJsonObject {{"id", 2}, {"name", "bob"}});
    record.setGroupKey(1, {QDateTime::currentDateTime(), true, QByteArray(32, 'k')});
    for (const int entries : qAsConst(sizes)) {
        const QByteArray frame = frameOf(entries);
        std::printf("gk_sent of %d entries, %.1f MB:\n", entries, frame.size() / 1e6);
        QJsonObject event;
        print("frame parsed", timed([&] { event = QJsonDocument::fromJson(frame).object(); }));
        const QJsonValue keys = event.value(QStringLiteral("keys"));
        int chosenBefore = 0;
        print("versions chosen, every entry read", timed([&] {
                  chosenBefore
                      = ReceivedGroupKeys::worthUnwrapping(ReceivedGroupKeys::carried(keys, true), record)
                            .size();
              }));
        int chosenNow = 0;
        const ReceivedGroupKeys::FailedCopies none;
        print("versions chosen from the names",
              timed([&] { chosenNow = ReceivedGroupKeys::chosen(keys, true, record, none).size(); }));
        std::printf("  versions to unwrap: %d (before), %d (now)\n", chosenBefore, chosenNow);
    }
    return 0;
}
