#pragma once

class QObject;
class QQmlEngine;
class QUrl;

// The one QML engine of the window's pages (the navigation bar, the lock
// page, Notes and Administration) with the "icons" picture provider: a page
// shown for the first time builds its objects, not an engine, and types
// compiled for one page serve the next. Made when the first page asks for it
// (the first window shows no QML page) as a child of its owner, the
// application object, and gone with it. Each page keeps its names in a
// context of its own (QmlPage): nothing is published on the engine's root
// context. Objects asked for asynchronously (pages built ahead, list rows
// beyond what a view shows) are made a slice at a time (SlicedIncubation).
// GUI thread only.
class SharedQmlEngine
{
public:
    // The engine, made on the first call.
    static QQmlEngine *engine();
    // Whether the engine is made by now.
    static bool exists();
    // The object that owns the engine from now on (made now or later): the
    // application object; the QCoreApplication when none is set.
    static void setOwner(QObject *owner);
    // Makes the engine and has it compile the page at url on its loader
    // thread, so that the page is built later without waiting for its types
    // (the window does it for the workspace while the login page waits for
    // the user). The compiled page stays with the engine.
    static void prepare(const QUrl &url);
};
