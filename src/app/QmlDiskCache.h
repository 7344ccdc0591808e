#pragma once

#include <QString>

namespace QuorvelApp {

// Where compiled QML pages are kept between runs. Each build of the
// executable has a folder of its own under the client's cache folder, so an
// updated client never loads what an older build compiled, and the folders
// of other builds are removed when a build first uses its own.
class QmlDiskCache
{
public:
    // The folder of the build whose executable is at executablePath, under cacheRoot.
    static QString folderFor(const QString &cacheRoot, const QString &executablePath);
    // Points the QML engine at the folder of the build at executablePath
    // (before any page is loaded, and before the first thread: it changes the
    // environment) and removes the folders of other builds under cacheRoot.
    static void useFolderOfThisBuild(const QString &cacheRoot, const QString &executablePath);
    // The program this process runs, known before the application object is.
    static QString runningExecutable();
    // <user cache folder>/<organisation>/<product>/qmlcache
    static QString defaultRoot();
};

} // namespace QuorvelApp
