#include "ImagePlugins.h"

#include <QCoreApplication>
#include <QImageReader>

#include <future>
#include <mutex>

namespace QuorvelApp {

namespace {

std::mutex s_pluginsMutex;
std::shared_future<void> s_pluginsLoading;

// The application object's clean-up must not meet a loading still at work.
void finishPluginLoading()
{
    std::shared_future<void> loading;
    {
        const std::lock_guard<std::mutex> lock(s_pluginsMutex);
        loading = s_pluginsLoading;
    }
    if (loading.valid())
        loading.wait();
}

} // namespace

void ImagePlugins::startLoading()
{
    const std::lock_guard<std::mutex> lock(s_pluginsMutex);
    if (s_pluginsLoading.valid())
        return;
    // Listing what the plugins read asks each of them, so each is loaded.
    s_pluginsLoading = std::async(std::launch::async, [] { QImageReader::supportedImageFormats(); }).share();
    qAddPostRoutine(finishPluginLoading);
}

} // namespace QuorvelApp
