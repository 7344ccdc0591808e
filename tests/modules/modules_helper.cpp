#include "ProgramModules.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// Holds its installation at the start, prints "held", and for every line on
// its standard input loads the module named there and prints what its entry
// answers ("version N") or why it could not ("refused REASON"); then
// "changed" or "same" for the installed executable.
int main(int argc, char **argv)
{
    QuorvelCommon::ProgramModules::holdInstallation();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream in(stdin);
    out << "held\n";
    out.flush();
    QString name;
    while (in.readLineInto(&name)) {
        QString error;
        using Entry = int (*)();
        const auto entry = reinterpret_cast<Entry>(
            QuorvelCommon::ProgramModules::loadEntry(name, "quorvel_test_module_version", &error));
        if (entry)
            out << "version " << entry() << "\n";
        else
            out << "refused " << error << "\n";
        out << (QuorvelCommon::ProgramModules::installationChanged() ? "changed\n" : "same\n");
        out.flush();
    }
    return 0;
}
