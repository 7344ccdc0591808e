// Time the e-mail check takes on long hostile inputs, which must stay linear.
//
//   bench_email [input length, default 50000]

#include "EmailValue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

// Builds five addresses whose sizes follow the length argument, checks each one 20 times and
// prints the verdict with the mean time of one check. When the length doubles, linear work about
// doubles the times; a steeper rise shows the check has stopped being linear.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int length = app.arguments().size() > 1 ? app.arguments().at(1).toInt() : 50000;
    const QString run(length, QLatin1Char('a'));
    // Repeat counts are divided by the size of the repeated unit: at 50000, "a." repeats 25000
    // times and ".aa" 16666 times. The last input holds the run twice, so it has 100005
    // characters.
    const QList<QPair<const char *, QString>> inputs = {
        {"long local part, no ending", run + QStringLiteral("@aa")},
        {"dotted local part", QStringLiteral("a.").repeated(length / 2) + QStringLiteral("@aa.com")},
        {"long domain, digit ending", QStringLiteral("x@") + run + QStringLiteral(".a1")},
        {"many labels, short last",
         QStringLiteral("x@") + QStringLiteral(".aa").repeated(length / 3) + QStringLiteral(".a")},
        {"long but valid", run + QStringLiteral("@") + run + QStringLiteral(".com")},
    };

    QTextStream out(stdout);
    const EmailValue email;
    constexpr int kRounds = 20;
    for (const auto &input : inputs) {
        QElapsedTimer timer;
        timer.start();
        bool valid = false;
        for (int i = 0; i < kRounds; ++i)
            valid = email.isValid(input.second);
        const double microseconds = double(timer.nsecsElapsed()) / 1000.0 / kRounds;
        out << input.first << " (" << input.second.size() << " characters): " << (valid ? "valid" : "invalid")
            << ", " << QString::number(microseconds, 'f', 1) << " us\n";
    }
    return 0;
}
