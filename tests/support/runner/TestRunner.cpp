/*
 * Runs one registered test, picked by the first command-line argument. Static initialisers fill
 * the list through registerTest before main starts; main looks the name up, hands the remaining
 * options on, calls the test's prepare function and runs it inside the kind of application object
 * it registered for. The order matters: the application name is set and prepare is called while no
 * application object exists yet.
 */
#include "TestRunner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct RegisteredTest {
    std::string name;
    QuorvelTest::Application application;
    QuorvelTest::Prepare prepare;
    QuorvelTest::Run run;
};

// Filled by the static initialisers of the test sources, before main().
std::vector<RegisteredTest> &registeredTests()
{
    // A static inside the function is built at its first use, so a registration finds the list
    // ready whatever order the source files are initialised in.
    static std::vector<RegisteredTest> tests;
    return tests;
}

// ".../tests/conversations/tst_hub.cpp" -> "hub"
std::string testName(const char *sourceFile)
{
    std::string name(sourceFile);
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Searching backwards from position 0 can match only at the start, so a "tst_" further inside
    // a name stays.
    if (name.rfind("tst_", 0) == 0)
        name.erase(0, 4);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

const RegisteredTest *findTest(const char *name)
{
    for (const auto &test : registeredTests()) {
        if (test.name == name)
            return &test;
    }
    return nullptr;
}

void printTests(FILE *out)
{
    for (const auto &test : registeredTests())
        std::fprintf(out, "  %s\n", test.name.c_str());
}

// argc is this function's own copy. The application object keeps a reference to it and may lower
// it when it takes out options it knows, so test.run gets what is left.
int runTest(const RegisteredTest &test, int argc, char **argv)
{
    // The application objects as QTEST_MAIN and its siblings make them.
    switch (test.application) {
    case QuorvelTest::Application::None:
        return test.run(argc, argv);
    case QuorvelTest::Application::Core: {
        QCoreApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        return test.run(argc, argv);
    }
    case QuorvelTest::Application::Gui: {
        QGuiApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        return test.run(argc, argv);
    }
    case QuorvelTest::Application::Widgets: {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        return test.run(argc, argv);
    }
    }
    return 2;
}

} // namespace

bool QuorvelTest::registerTest(const char *sourceFile, Application application, Prepare prepare, Run run)
{
    registeredTests().push_back({testName(sourceFile), application, prepare, run});
    return true;
}

int main(int argc, char *argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "--list") == 0) {
        std::fprintf(argc < 2 ? stderr : stdout, "usage: %s <test> [QTest options]; the tests here:\n", argv[0]);
        printTests(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const RegisteredTest *test = findTest(argv[1]);
    if (!test) {
        std::fprintf(stderr, "%s: no test \"%s\" here; the tests here:\n", argv[0], argv[1]);
        printTests(stderr);
        return 2;
    }

    // The test sees the program's name and its own options, and keeps the
    // application name it had as a program of its own.
    std::vector<char *> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    // One less for the test's name, and the closing null is not counted: "prog hub -v1" has argc 3
    // and gives 2.
    int testArgc = argc - 1;
    QCoreApplication::setApplicationName(QString::fromStdString("tst_" + test->name));
    test->prepare();
    return runTest(*test, testArgc, arguments.data());
}
