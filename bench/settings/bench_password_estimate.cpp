// Time the password estimate takes for each keystroke of typing a password
// (or a passphrase), and for a long paste: it runs on every key.
//
//   bench_password_estimate

#include "Passphrase.h"
#include "PasswordStrength.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString phrase = Passphrase::generate(PasswordStrength::kDefaultMinGuessesLog10);
    QString pasted;
    while (pasted.size() < 10000)
        pasted += QStringLiteral("Kx7-orbit-lamp-");
    const QList<QPair<const char *, QString>> inputs = {
        {"mixed password", QStringLiteral("Tr0ub4dor&3-Kx7!qL2")},
        {"generated passphrase", phrase},
        {"dictionary words run together", QStringLiteral("correcthorsebatterystaplesunshine")},
        {"keyboard walk", QStringLiteral("1q2w3e4r5t6y7u8i9o0p")},
        {"Russian layout", QStringLiteral("Вечером над рекой летят журавли")},
        {"10,000 characters pasted", pasted},
    };
    const QStringList words {QStringLiteral("alice"), QStringLiteral("Alice Demidova"),
                             QStringLiteral("chat.example.org")};
    for (const auto &input : inputs) {
        // Every prefix once, as typing it key by key does (a paste: once).
        const int keys = input.second.size() > 200 ? 1 : input.second.size();
        double worst = 0;
        double total = 0;
        for (int key = 1; key <= keys; ++key) {
            const QString typed = keys == 1 ? input.second : input.second.left(key);
            QElapsedTimer timer;
            timer.start();
            const double log10 = PasswordStrength::guessesLog10(typed, words);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            total += ms;
            Q_UNUSED(log10)
        }
        out << input.first << " (" << input.second.size() << " characters): worst keystroke "
            << QString::number(worst, 'f', 3) << " ms, mean " << QString::number(total / keys, 'f', 3)
            << " ms\n";
    }
    return 0;
}
