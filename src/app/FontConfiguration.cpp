#include "FontConfiguration.h"

#include "app_logging.h"

#include <QCoreApplication>
#include <QLibrary>

#include <future>
#include <mutex>

namespace QuorvelApp {

namespace {

std::mutex s_mutex;
std::shared_future<void> s_loading;

// Its clean-up at exit must not meet a reading still at work.
void finishLoading()
{
    std::shared_future<void> loading;
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        loading = s_loading;
    }
    if (loading.valid())
        loading.wait();
}

} // namespace

void FontConfiguration::startLoading()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (s_loading.valid())
        return;
    // The library the platform plugin loads later: opened now, it is the same.
    QLibrary fontconfig(QStringLiteral("fontconfig"), 1);
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(fontconfig.resolve("FcInit"));
    if (!init) {
        qCInfo(lcApplication) << "no font configuration to read ahead:" << fontconfig.errorString();
        return;
    }
    s_loading = std::async(std::launch::async, [init] { init(); }).share();
    qAddPostRoutine(finishLoading);
}

} // namespace QuorvelApp
