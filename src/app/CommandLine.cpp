/*
 * Answers the options that end the program before any window opens; main calls it before the
 * application object is made. answer() looks at the first argument and returns an exit status, or
 * nothing to let start-up go on. For --check-policy it calls checkPolicy(), which appends its
 * whole report to a string and returns the status, and answer() then picks the output stream from
 * that status.
 */
#include "CommandLine.h"

#include "BuildChoices.h"
#include "OrganisationPolicy.h"

#include <QFileInfo>

#include <cstdio>

namespace QuorvelApp::CommandLine {

namespace {

using QuorvelSettings::OrganisationPolicy;

void print(FILE *stream, const QString &text)
{
    // Converted to the locale's encoding and written with an explicit length, so a percent sign in
    // the text is plain data and not a format.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString help()
{
    const QString file = OrganisationPolicy::systemFile();
    return QStringLiteral(
               "Usage: quorvel [--help | --version | --check-policy [FILE]]\n"
               "The desktop client of the Quorvel team messenger.\n"
               "\n"
               "  -h, --help                 show this help and exit\n"
               "  -v, --version              show the version and exit\n"
               "      --check-policy [FILE]  show what the organisation's policy sets and locks\n"
               "                             and every line it refuses, and exit: FILE alone, or\n"
               "                             %1 and %2/*.conf;\n"
               "                             exit status 0 when every line applies, 1 when a line\n"
               "                             or a file is refused, 2 when FILE is not there\n"
               "\n"
               "Without an option the client's window opens (Qt's own options such as\n"
               "-platform are taken); a second start shows the running client's window.\n"
               "See quorvel(1).\n")
        .arg(file, QFileInfo(file).absolutePath() + QStringLiteral("/policy.d"));
}

} // namespace

int checkPolicy(const QString &file, bool alone, QString *report)
{
    QString &out = *report;
    // exists() follows links and is false for a dangling one; the isSymLink() test lets such a
    // link go on to readFile() instead of ending here with status 2.
    if (alone && !QFileInfo::exists(file) && !QFileInfo(file).isSymLink()) {
        out += QStringLiteral("%1: no such file\n").arg(file);
        return 2;
    }
    const OrganisationPolicy policy
        = alone ? OrganisationPolicy::readFile(file) : OrganisationPolicy::readSystem(file);
    if (policy.filesRead().isEmpty()) {
        out += QStringLiteral("No policy: %1 is not there; nothing is preset or locked.\n").arg(file);
        return 0;
    }
    out += QStringLiteral("Files read, in this order:\n");
    for (const QString &read : policy.filesRead())
        out += QStringLiteral("  %1\n").arg(read);
    out += QStringLiteral("\nIn force:\n");
    for (const QString &key : OrganisationPolicy::knownKeys()) {
        if (!policy.presets(key)) {
            out += QStringLiteral("  %1: not set\n").arg(key);
            continue;
        }
        QString how = policy.locks(key) ? QStringLiteral("locked") : QStringLiteral("preset");
        const OrganisationPolicy::Source source = policy.sourceOf(key);
        // The order of these tests matters: a fallback is named as such even when a source is
        // recorded for the key. An ordinary line reads like "locked, /a/policy.conf:3".
        if (policy.isSafeFallback(key))
            how += QStringLiteral(", safe value (a line was refused)");
        else if (!source.file.isEmpty())
            how += QStringLiteral(", %1:%2").arg(source.file).arg(source.line);
        else
            how += QStringLiteral(", from another key");
        // One call fills all three places in a single pass, so a "%1" inside a policy value is
        // printed as it stands; chained calls would replace it.
        out += QStringLiteral("  %1 = %2 (%3)\n").arg(key, policy.valueText(key), how);
    }
    if (policy.problems().isEmpty()) {
        out += QStringLiteral("\nEvery line applies.\n");
        return 0;
    }
    out += QStringLiteral("\nRefused:\n");
    for (const OrganisationPolicy::Problem &problem : policy.problems())
        out += QStringLiteral("  %1\n").arg(OrganisationPolicy::describeForLog(problem));
    return 1;
}

std::optional<int> answer(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return std::nullopt;
    // The first argument alone decides: "--help extra" prints the help, while "-platform offscreen
    // --help" matches nothing here and start-up goes on.
    const QString &first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        print(stdout, help());
        return 0;
    }
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        print(stdout, QStringLiteral("quorvel %1\n").arg(QuorvelSettings::BuildChoices::version()));
        return 0;
    }
    if (first == QLatin1String("--check-policy")) {
        // The count includes the option itself, so 2 means one file was named and 1 means the
        // system's policy is checked.
        if (arguments.size() > 2) {
            print(stderr, QStringLiteral("quorvel: --check-policy takes at most one file\n"));
            return 2;
        }
        const bool alone = arguments.size() == 2;
        QString report;
        const int status
            = checkPolicy(alone ? arguments.at(1) : OrganisationPolicy::systemFile(), alone, &report);
        // A report with refused lines (status 1) still goes to stdout; a named file that is not
        // there is reported on stderr.
        print(status == 2 ? stderr : stdout, report);
        return status;
    }
    return std::nullopt;
}

} // namespace QuorvelApp::CommandLine
