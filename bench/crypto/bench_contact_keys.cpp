// What remembering contacts' keys costs: the security code of two 4096-bit
// keys (goal: well under 100 ms), and the check of every key of a
// "contact_list" of 1,000 to 10,000 contacts, beside the load of the list
// itself: the first load (every key new), a reload naming the same keys (each
// reconnect), and a reload naming one contact's key in another PEM layout.
// Prints the first run, and the minimum and median of wall (processor) time.

#include "../support/Timing.h"
#include "ContactKeys.h"
#include "ContactList.h"
#include "Parameters.h"
#include "SecurityCode.h"
#include "ZK_Crypt.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRuns = 9;

// A PEM-sized text per contact (the check compares texts first; it decodes
// a key only when the text differs from the remembered one).
QString pemLike(int id)
{
    QByteArray body;
    for (int i = 0; body.size() < 540; ++i)
        body += QByteArray::number(id * 7919 + i, 36);
    QString text = QStringLiteral("-----BEGIN RSA PUBLIC KEY-----\n");
    const QString base64 = QString::fromLatin1(body.toBase64());
    for (int at = 0; at < base64.size(); at += 64)
        text += base64.mid(at, 64) + QLatin1Char('\n');
    return text + QStringLiteral("-----END RSA PUBLIC KEY-----\n");
}

QJsonObject contactList(int contacts, const QByteArray &firstKey)
{
    QJsonArray users;
    for (int id = 1; id <= contacts; ++id)
        users.append(QJsonObject {
            {"id", id},
            {"name", QStringLiteral("Person %1").arg(id)},
            {"login", QStringLiteral("user%1").arg(id)},
            {"auth", "authed"},
            {"status", "offline"},
            {"pub_key", id == 2 && !firstKey.isEmpty() ? QString::fromLatin1(firstKey) : pemLike(id)},
            {"last_time_msg", 1700000000 + id}});
    return QJsonObject {
        {"command", "contact_list"}, {"groups", QJsonArray()}, {"users", users}, {"chats", QJsonArray()}};
}

void print(const char *what, const bench::Summary &summary)
{
    std::printf("  %-44s first %7.2f ms (%7.2f)  min %7.2f (%7.2f)  median %7.2f (%7.2f)\n", what,
                summary.first.wall, summary.first.cpu, summary.min.wall, summary.min.cpu, summary.median.wall,
                summary.median.cpu);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    QTemporaryDir folder;
    QuorvelSettings::Parameters parameters(folder.filePath(QStringLiteral("no-update")));
    parameters.setId(1);

    // Two real 4096-bit keys.
    const auto [publicA, privateA] = ZK_Crypt::generateRsaKeys();
    const auto [publicB, privateB] = ZK_Crypt::generateRsaKeys();
    Q_UNUSED(privateB)
    parameters.setPrivateKey(privateA);
    ContactList store;
    ZK_Crypt crypt(&parameters, &store);

    std::printf("Security code (60 digits, 2 x 5,200 SHA-512 over 4096-bit keys):\n");
    std::vector<bench::Sample> codes;
    QString code;
    for (int run = 0; run < kRuns; ++run) {
        bench::Stopwatch watch;
        code = crypt.securityCode(2, publicB);
        codes.push_back(watch.elapsed());
    }
    print("ZK_Crypt::securityCode (own key derived)", bench::summarise(codes));
    const QByteArray derA = ZK_Crypt::publicKeyDer(publicA);
    const QByteArray derB = ZK_Crypt::publicKeyDer(publicB);
    std::vector<bench::Sample> bare;
    for (int run = 0; run < kRuns; ++run) {
        bench::Stopwatch watch;
        code = SecurityCode::code(1, derA, 2, derB);
        bare.push_back(watch.elapsed());
    }
    print("SecurityCode::code (DER given)", bench::summarise(bare));
    std::printf("  code: %s\n\n", qPrintable(SecurityCode::groups(code).join(QLatin1Char(' '))));

    std::printf("Key check of a contact list (the load of the list beside it):\n");
    for (const int contacts : {1000, 2000, 5000, 10000}) {
        const QJsonObject list = contactList(contacts, publicB);
        QJsonObject reformatted = contactList(contacts, QByteArray());
        {
            // Contact 2's key in the SPKI layout: the same key, another text.
            QJsonArray users = reformatted.value("users").toArray();
            QJsonObject two = users.at(1).toObject();
            two.insert("pub_key", QString::fromLatin1(publicB));
            users.replace(1, two);
            reformatted.insert("users", users);
        }
        std::vector<bench::Sample> loads, firsts, saves, reloads, reloadChecks, layouts, changes, handOffs;
        for (int run = 0; run < kRuns; ++run) {
            ContactList runStore;
            ZK_Crypt runCrypt(&parameters, &runStore);
            runCrypt.contactKeys()->open(
                folder.filePath(QStringLiteral("keys-%1-%2.keys").arg(contacts).arg(run)), false);
            bench::Stopwatch watch;
            runStore.loadContactList(list, 1);
            loads.push_back(watch.elapsed());
            watch.restart();
            runCrypt.takeContactKeys();
            firsts.push_back(watch.elapsed());
            watch.restart();
            runCrypt.contactKeys()->flush();
            saves.push_back(watch.elapsed());
            watch.restart();
            runStore.loadContactList(list, 1);
            reloads.push_back(watch.elapsed());
            watch.restart();
            runCrypt.takeContactKeys();
            reloadChecks.push_back(watch.elapsed());
            runStore.loadContactList(reformatted, 1);
            watch.restart();
            runCrypt.takeContactKeys();
            layouts.push_back(watch.elapsed());
            if (runCrypt.contactKeys()->needsAttention(2))
                std::printf("  (the other layout counted as a change!)\n");
            // One contact's key changes: the check, then the window's share of
            // the store's write (a copy handed to the writer thread).
            runCrypt.contactKeys()->flush();
            watch.restart();
            runCrypt.contactKeys()->check(3, publicA);
            changes.push_back(watch.elapsed());
            watch.restart();
            QCoreApplication::processEvents();
            handOffs.push_back(watch.elapsed());
            runCrypt.contactKeys()->flush();
        }
        std::printf(" %d contacts\n", contacts);
        print("load of the list (no check)", bench::summarise(loads));
        print("check, every key new", bench::summarise(firsts));
        print("write of the store, all on one thread", bench::summarise(saves));
        print("reload of the list", bench::summarise(reloads));
        print("check, the same keys", bench::summarise(reloadChecks));
        print("check, one key in another layout", bench::summarise(layouts));
        print("check, one key changed", bench::summarise(changes));
        print("its write handed to the writer thread", bench::summarise(handOffs));
    }
    return 0;
}
