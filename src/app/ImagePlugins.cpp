#include "ImagePlugins.h"

#include "WorkAhead.h"

#include <QImageReader>

namespace QuorvelApp {

void ImagePlugins::startLoading()
{
    static QuorvelCommon::WorkAhead loading;
    // Listing what the plugins read asks each of them, so each is loaded.
    loading.start([] { QImageReader::supportedImageFormats(); });
}

} // namespace QuorvelApp
