#pragma once

// Wall and processor time of repeated runs, for the benchmarks that report
// both: on a busy machine the wall time also counts the waits for a core,
// the processor time only what the code itself costs (page faults included).

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench {

inline double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Sample
{
    double wall = 0;
    double cpu = 0;
};

class Stopwatch
{
public:
    Stopwatch() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = threadCpuMs();
    }
    Sample elapsed() const { return {m_wall.nsecsElapsed() / 1e6, threadCpuMs() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

// The first run (the only one on memory the process has not used before),
// and the minimum and the median of each time over all runs.
struct Summary
{
    Sample first;
    Sample min;
    Sample median;
};

inline Summary summarise(const std::vector<Sample> &samples)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Sample &sample : samples) {
        wall.push_back(sample.wall);
        cpu.push_back(sample.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    if (wall.empty())
        return {};
    return {samples.front(), {wall.front(), cpu.front()}, {wall[wall.size() / 2], cpu[cpu.size() / 2]}};
}

} // namespace bench
