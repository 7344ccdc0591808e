/*
 * Runs a function through std::async and lets callers poll or wait for it through copies of a
 * shared future. start() stores the future under the object's mutex, then enters the object in a
 * process-wide list. A Qt post routine walks that list and waits for each entry.
 */
#include "WorkAhead.h"

#include <QCoreApplication>

#include <chrono>
#include <vector>

namespace QuorvelCommon {

namespace {

std::mutex s_startedMutex;
std::vector<const WorkAhead *> s_started;

// Run by the application object's destructor, before the process's exit
// handlers.
void waitForAllStarted()
{
    // A copy, so that no lock is held while waiting: a running work that itself starts another
    // would otherwise block in remember() and never finish.
    std::vector<const WorkAhead *> started;
    {
        const std::lock_guard<std::mutex> lock(s_startedMutex);
        started = s_started;
    }
    for (const WorkAhead *work : started)
        work->wait();
}

void remember(const WorkAhead *work)
{
    const std::lock_guard<std::mutex> lock(s_startedMutex);
    if (s_started.empty())
        qAddPostRoutine(waitForAllStarted);
    s_started.push_back(work);
}

} // namespace

void WorkAhead::start(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_work.valid())
            return;
        // Without the explicit policy the work could be deferred, and wait_for() in isDone() would
        // then never report it ready.
        m_work = std::async(std::launch::async, std::move(work)).share();
    }
    remember(this);
}

std::shared_future<void> WorkAhead::current() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_work;
}

bool WorkAhead::wasStarted() const
{
    return current().valid();
}

bool WorkAhead::isDone() const
{
    const std::shared_future<void> work = current();
    return !work.valid() || work.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void WorkAhead::wait() const
{
    const std::shared_future<void> work = current();
    if (work.valid())
        work.wait();
}

} // namespace QuorvelCommon
