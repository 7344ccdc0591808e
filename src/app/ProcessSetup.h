#pragma once

namespace QuorvelApp {

// What the program sets up around its QApplication, shared by main and the
// benchmarks that drive the real window in their own process, so that both
// run the client under the same conditions.
class ProcessSetup
{
public:
    // Before the QApplication is made: allocator, the font configuration read
    // on a worker, time zone, surface format, environment, the Qt Quick
    // renderer and the application attributes.
    static void beforeApplication();
    // Once the QApplication exists: names and the QML types.
    static void afterApplication();
};

} // namespace QuorvelApp
