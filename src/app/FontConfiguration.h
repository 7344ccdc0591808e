#pragma once

namespace QuorvelApp {

// The system's font configuration: reading it (fontconfig's files and caches)
// is the larger part of the first font the program asks for. startLoading()
// reads it on a worker from the start of main, while the libraries and the
// application object are set up; the first font then finds it read (or waits
// for the rest of it). fontconfig loads its configuration once per process
// whichever thread asks first.
class FontConfiguration
{
public:
    // Once per process; does nothing where fontconfig is not there.
    static void startLoading();
};

} // namespace QuorvelApp
