#pragma once

#include <functional>
#include <future>
#include <mutex>

namespace QuorvelCommon {

// Work started on a worker thread ahead of its first use, once per process
// (a library set up, a configuration read). The application object's
// clean-up waits for every such work still running, so that no library's own
// clean-up at exit meets it at work. Kept in a static: it must outlive the
// application object.
class WorkAhead
{
public:
    // Starts `work` on a worker; nothing is started if this one was started
    // before.
    void start(std::function<void()> work);
    bool wasStarted() const;
    // True once the work is done, and when it was never started.
    bool isDone() const;
    void wait() const;

private:
    std::shared_future<void> current() const;

    mutable std::mutex m_mutex;
    std::shared_future<void> m_work;
};

} // namespace QuorvelCommon
