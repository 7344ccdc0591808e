#pragma once

namespace QuorvelApp {

// What the program sets up around its QApplication, shared by main and the
// benchmarks that drive the real window in their own process, so that both
// run the client under the same conditions.
class ProcessSetup
{
public:
    // Before the QApplication is made: allocator, the environment (time zone,
    // Qt Quick renderer, QML cache folder), then the font configuration read
    // on a worker, surface format and the application attributes. Nothing
    // may change the environment once this has returned.
    static void beforeApplication();
    // Once the QApplication exists: names and the QML types.
    static void afterApplication();
};

} // namespace QuorvelApp
