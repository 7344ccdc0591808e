#include "FontConfiguration.h"

#include "app_logging.h"

#include "WorkAhead.h"

#include <QLibrary>

namespace QuorvelApp {

void FontConfiguration::startLoading()
{
    static QuorvelCommon::WorkAhead loading;
    if (loading.wasStarted())
        return;
    // The library the platform plugin loads later: opened now, it is the same.
    QLibrary fontconfig(QStringLiteral("fontconfig"), 1);
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(fontconfig.resolve("FcInit"));
    if (!init) {
        qCInfo(lcApplication) << "no font configuration to read ahead:" << fontconfig.errorString();
        return;
    }
    loading.start([init] { init(); });
}

} // namespace QuorvelApp
