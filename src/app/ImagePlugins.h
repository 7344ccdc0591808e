#pragma once

namespace QuorvelApp {

// Qt's image plugins: the first picture read with its format detected (any
// icon from a file, a style sheet's icon) loads every one of them, a dozen
// milliseconds. The first window's own pictures are read without them
// (BundledPicture); startLoading() loads them on a worker while that window
// is shown and painted, so that the sign-in pages' icons, read after its first
// paint, find them loaded (or wait for the rest).
class ImagePlugins
{
public:
    // Once per process, with the application object made.
    static void startLoading();
};

} // namespace QuorvelApp
