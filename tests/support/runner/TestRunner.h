#pragma once

// Registration of a test class with the program that holds the tests of a
// folder. A test source ends with one of the macros below in place of
// QTEST_MAIN, QTEST_GUILESS_MAIN or QTEST_APPLESS_MAIN; the program's main()
// (TestRunner.cpp) creates the same application object those macros create and
// runs the test named by its first argument: "hub" for tst_hub.cpp.

#include <QtTest/qtest.h>

namespace QuorvelTest {

enum class Application { None, Core, Gui, Widgets };

using Prepare = void (*)();
using Run = int (*)(int argc, char **argv);

bool registerTest(const char *sourceFile, Application application, Prepare prepare, Run run);

} // namespace QuorvelTest

#define QUORVEL_TEST_REGISTER(TestObject, application)                                                                 \
    static const bool quorvelTestRegistered##TestObject = QuorvelTest::registerTest(                                   \
        __FILE__, application, [] { QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); },             \
        [](int argc, char **argv) {                                                                                    \
            TestObject tc;                                                                                             \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            return QTest::qExec(&tc, argc, argv);                                                                      \
        });

#if defined(QT_WIDGETS_LIB)
#define QUORVEL_TEST_MAIN(TestObject) QUORVEL_TEST_REGISTER(TestObject, QuorvelTest::Application::Widgets)
#elif defined(QT_GUI_LIB)
#define QUORVEL_TEST_MAIN(TestObject) QUORVEL_TEST_REGISTER(TestObject, QuorvelTest::Application::Gui)
#else
#define QUORVEL_TEST_MAIN(TestObject) QUORVEL_TEST_REGISTER(TestObject, QuorvelTest::Application::Core)
#endif
#define QUORVEL_TEST_GUILESS_MAIN(TestObject) QUORVEL_TEST_REGISTER(TestObject, QuorvelTest::Application::Core)
#define QUORVEL_TEST_APPLESS_MAIN(TestObject) QUORVEL_TEST_REGISTER(TestObject, QuorvelTest::Application::None)
