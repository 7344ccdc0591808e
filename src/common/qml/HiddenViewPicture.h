#pragma once

class QQuickWidget;

// A QML page's view gives back the picture of its page while it is hidden.
// With Qt Quick's software renderer a QQuickWidget draws its page into an
// image of its own size (4 bytes a pixel) and keeps it for as long as it
// lives, on show or not: each section visited once kept one behind the
// section on show (1.8 MiB for the sections of a 760 x 360 window, about
// 8 MiB maximised on a 1920 x 1080 screen). Attached to a view, the image
// goes when the view is hidden, and the whole page is drawn again when the
// view shows, before its first paint, so the page never shows a stale or
// empty picture. Nothing is done under another renderer (its own buffers are
// its own affair).
//
//   HiddenViewPicture::attach(view); // where the view is made
class HiddenViewPicture
{
public:
    // Once per view; the view owns what is attached.
    static void attach(QQuickWidget *view);
};
