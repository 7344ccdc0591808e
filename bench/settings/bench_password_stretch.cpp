// Time one password stretch takes at the defaults (and at the cost given),
// and what a sign-in adds: the stretch, plus the password's own hashes, which
// a sign-in while moving computes too. Run it beside a load (stress -c 5)
// with two cores (taskset -c 0,1) to see a sign-in on a busy desktop.
//
//   bench_password_stretch [memoryKiB iterations lanes] [rounds]

#include "PasswordStretch.h"
#include "ZK_Crypt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    PasswordStretch::Cost cost = PasswordStretch::defaultCost();
    int rounds = 5;
    const QStringList args = app.arguments();
    if (args.size() >= 4)
        cost = {args.at(1).toUInt(), args.at(2).toUInt(), args.at(3).toUInt()};
    if (args.size() >= 5)
        rounds = std::max(1, args.at(4).toInt());
    out << "cost: " << cost.memoryKiB << " KiB, " << cost.iterations << " passes, " << cost.lanes
        << " lanes\n";
    QList<double> stretch;
    QList<double> signIn;
    for (int round = 0; round < rounds; ++round) {
        const PasswordStretch::Input input {QStringLiteral("river-candle-orbit-mosaic-%1").arg(round),
                                            QStringLiteral("wss://chat.example.org:443"),
                                            QStringLiteral("alice")};
        QElapsedTimer timer;
        timer.start();
        const QString form = PasswordStretch::stretched(input, cost);
        stretch << timer.nsecsElapsed() / 1e6;
        const QByteArray hash1 = ZK_Crypt::passwordHash1(form);
        const QByteArray hash2 = ZK_Crypt::passwordHash2(form);
        const QByteArray plain1 = ZK_Crypt::passwordHash1(input.password);
        const QByteArray plain2 = ZK_Crypt::passwordHash2(input.password);
        signIn << timer.nsecsElapsed() / 1e6;
        if (form.size() != 64 || hash1.isEmpty() || hash2.isEmpty() || plain1.isEmpty() || plain2.isEmpty()) {
            out << "the stretch failed\n";
            return 1;
        }
    }
    std::sort(stretch.begin(), stretch.end());
    std::sort(signIn.begin(), signIn.end());
    out << "stretch: median " << stretch.at(stretch.size() / 2) << " ms, worst " << stretch.last() << " ms\n";
    out << "sign-in hashes: median " << signIn.at(signIn.size() / 2) << " ms, worst " << signIn.last()
        << " ms\n";
    return 0;
}
