#pragma once

#include <QStringList>

#include <optional>

// The options the program answers without a window (and without a display):
// --help, --version and --check-policy [FILE]. Every other argument is left
// to Qt and the window (Qt's own options such as -platform).
namespace QuorvelApp::CommandLine {

// The exit status when the arguments (without the program's name) ask for
// one of these; nothing when the program goes on to its window.
std::optional<int> answer(const QStringList &arguments);

// The report of --check-policy for the files read (the policy file and its
// drop-ins, or the one file given), and its exit status: 0 when every line
// applies (or there is no policy), 1 when a line or a file is refused, 2
// when the file given is not there.
int checkPolicy(const QString &file, bool alone, QString *report);

} // namespace QuorvelApp::CommandLine
